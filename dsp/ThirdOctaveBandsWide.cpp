#include "ThirdOctaveBandsWide.h"

#include "ThirdOctaveBands.h"

#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
#include <immintrin.h>

// Compiled for AVX; internal helpers only, and every header is included above, so nothing shared
// with other files is compiled for AVX.
#pragma GCC push_options
#pragma GCC target("avx")

void feedThirdOctaveAveragesWide (const FilterStage stages[bandCurveSize], FilterState states[bandCurveSize],
                                  double energies[bandCurveSize], const double* mono, int n, double c) noexcept
{
    // Sections 4q … 4q + 3 in quad q; lanes past the last band repeat it and are dropped.
    constexpr int quadCount = (bandCurveSize + 3) / 4;
    const auto band = [] (int q, int lane) { return 4 * q + lane < bandCurveSize ? 4 * q + lane : bandCurveSize - 1; };
    const auto gather = [&band] (int q, auto value) { return _mm256_set_pd (value (band (q, 3)), value (band (q, 2)), value (band (q, 1)), value (band (q, 0))); };

    __m256d a1[quadCount], a2[quadCount], a3[quadCount], m0[quadCount], m1[quadCount], m2[quadCount];
    __m256d ic1[quadCount], ic2[quadCount], energy[quadCount];
    for (int q = 0; q < quadCount; ++q)
    {
        a1[q] = gather (q, [stages] (int b) { return stages[b].a1; });
        a2[q] = gather (q, [stages] (int b) { return stages[b].a2; });
        a3[q] = gather (q, [stages] (int b) { return stages[b].a3; });
        m0[q] = gather (q, [stages] (int b) { return stages[b].m0; });
        m1[q] = gather (q, [stages] (int b) { return stages[b].m1; });
        m2[q] = gather (q, [stages] (int b) { return stages[b].m2; });
        ic1[q] = gather (q, [states] (int b) { return states[b].ic1eq; });
        ic2[q] = gather (q, [states] (int b) { return states[b].ic2eq; });
        energy[q] = gather (q, [energies] (int b) { return energies[b]; });
    }

    const __m256d two = _mm256_set1_pd (2.0), coef = _mm256_set1_pd (c);
    for (int i = 0; i < n; ++i)
    {
        const __m256d x = _mm256_set1_pd (mono[i]);
        for (int q = 0; q < quadCount; ++q)
        {
            // stateVariableStep and the average, operation for operation (the compiler's vector
            // arithmetic is the IEEE operation per lane).
            const __m256d d = x - ic2[q];
            const __m256d bandNode = a1[q] * ic1[q] + a2[q] * d;
            const __m256d lowNode = ic2[q] + a2[q] * ic1[q] + a3[q] * d;
            ic1[q] = two * bandNode - ic1[q];
            ic2[q] = two * lowNode - ic2[q];
            const __m256d y = m0[q] * x + m1[q] * bandNode + m2[q] * lowNode;
            const __m256d power = y * y;
            energy[q] = (energy[q] - power) * coef + power;
        }
    }

    for (int q = 0; q < quadCount; ++q)
    {
        alignas (32) double first[4], second[4], value[4];
        _mm256_store_pd (first, ic1[q]);
        _mm256_store_pd (second, ic2[q]);
        _mm256_store_pd (value, energy[q]);
        for (int lane = 0; lane < 4 && 4 * q + lane < bandCurveSize; ++lane)
        {
            states[4 * q + lane] = { first[lane], second[lane] };
            energies[4 * q + lane] = value[lane];
        }
    }
}

#pragma GCC pop_options
#else
void feedThirdOctaveAveragesWide (const FilterStage stages[bandCurveSize], FilterState states[bandCurveSize],
                                  double energies[bandCurveSize], const double* mono, int n, double c) noexcept
{
    feedThirdOctaveBands (stages, states, energies, mono, n, [c] (auto energy, auto power) { return (energy - power) * c + power; });
}
#endif
