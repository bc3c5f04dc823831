#include "ThirdOctaveBandsWide.h"

#include "ThirdOctaveBands.h"

#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
#include <immintrin.h>

// Compiled for AVX; internal helpers only, and every header is included above, so nothing shared
// with other files is compiled for AVX.
#if defined(__clang__)
#pragma clang attribute push (__attribute__ ((target ("avx"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx")
#endif

namespace
{
// Four band sections side by side: coefficients, states and averages of bands 4q … 4q + 3.
struct Quad
{
    __m256d a1, a2, a3, m0, m1, m2, ic1, ic2, energy;
};

// quads[0 … count − 1] over the whole run, count known here so that every state stays in a
// register: the whole bank at once would spill them to memory on every sample.
template <int count>
void runQuads (Quad* quads, const double* mono, int n, double c) noexcept
{
    Quad q[count];
    for (int k = 0; k < count; ++k)
        q[k] = quads[k];
    const __m256d two = _mm256_set1_pd (2.0), coef = _mm256_set1_pd (c);
    for (int i = 0; i < n; ++i)
    {
        const __m256d x = _mm256_set1_pd (mono[i]);
#pragma GCC unroll 4
        for (int k = 0; k < count; ++k)
        {
            // stateVariableStep and the average, operation for operation (the compiler's vector
            // arithmetic is the IEEE operation per lane).
            const __m256d d = x - q[k].ic2;
            const __m256d bandNode = q[k].a1 * q[k].ic1 + q[k].a2 * d;
            const __m256d lowNode = q[k].ic2 + q[k].a2 * q[k].ic1 + q[k].a3 * d;
            q[k].ic1 = two * bandNode - q[k].ic1;
            q[k].ic2 = two * lowNode - q[k].ic2;
            const __m256d y = q[k].m0 * x + q[k].m1 * bandNode + q[k].m2 * lowNode;
            const __m256d power = y * y;
            q[k].energy = (q[k].energy - power) * coef + power;
        }
    }
    for (int k = 0; k < count; ++k)
        quads[k] = q[k];
}
} // namespace

void feedThirdOctaveAveragesWide (const FilterStage stages[bandCurveSize], FilterState states[bandCurveSize],
                                  double energies[bandCurveSize], const double* mono, int n, double c) noexcept
{
    // Sections 4q … 4q + 3 in quad q; lanes past the last band repeat it and are dropped.
    constexpr int quadCount = (bandCurveSize + 3) / 4;
    static_assert (quadCount == 8, "two groups of four quads");
    const auto band = [] (int q, int lane) { return 4 * q + lane < bandCurveSize ? 4 * q + lane : bandCurveSize - 1; };
    const auto gather = [&band] (int q, auto value) { return _mm256_set_pd (value (band (q, 3)), value (band (q, 2)), value (band (q, 1)), value (band (q, 0))); };

    Quad quads[quadCount];
    for (int q = 0; q < quadCount; ++q)
        quads[q] = { gather (q, [stages] (int b) { return stages[b].a1; }), gather (q, [stages] (int b) { return stages[b].a2; }),
                     gather (q, [stages] (int b) { return stages[b].a3; }), gather (q, [stages] (int b) { return stages[b].m0; }),
                     gather (q, [stages] (int b) { return stages[b].m1; }), gather (q, [stages] (int b) { return stages[b].m2; }),
                     gather (q, [states] (int b) { return states[b].ic1eq; }), gather (q, [states] (int b) { return states[b].ic2eq; }),
                     gather (q, [energies] (int b) { return energies[b]; }) };

    runQuads<4> (quads, mono, n, c);
    runQuads<4> (quads + 4, mono, n, c);

    for (int q = 0; q < quadCount; ++q)
    {
        alignas (32) double first[4], second[4], value[4];
        _mm256_store_pd (first, quads[q].ic1);
        _mm256_store_pd (second, quads[q].ic2);
        _mm256_store_pd (value, quads[q].energy);
        for (int lane = 0; lane < 4 && 4 * q + lane < bandCurveSize; ++lane)
        {
            states[4 * q + lane] = { first[lane], second[lane] };
            energies[4 * q + lane] = value[lane];
        }
    }
}

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#else
void feedThirdOctaveAveragesWide (const FilterStage stages[bandCurveSize], FilterState states[bandCurveSize],
                                  double energies[bandCurveSize], const double* mono, int n, double c) noexcept
{
    feedThirdOctaveBands (stages, states, energies, mono, n, [c] (auto energy, auto power) { return (energy - power) * c + power; });
}
#endif
