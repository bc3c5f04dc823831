#include "TruePeakWide.h"

#include <algorithm>
#include <cmath>

#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
#include <immintrin.h>
#define GLANZWERK_TRUE_PEAK_WIDE 1
#endif

bool truePeakWideAvailable() noexcept
{
#if GLANZWERK_TRUE_PEAK_WIDE
    static const bool available = __builtin_cpu_supports ("avx");
    return available;
#else
    return false;
#endif
}

namespace
{
constexpr int taps = truePeakTaps, phases = truePeakPhases;

// One sample's four phases as the detector's own form sums them; NaN sums count as 0.
float peakOfOneSample (const float tapCoefficients[taps][phases], const float* newest) noexcept
{
    float peak = 0.0f;
    for (int p = 0; p < phases; ++p)
    {
        float y = tapCoefficients[0][p] * newest[0];
        for (int i = 1; i < taps; ++i)
            y += tapCoefficients[i][p] * newest[-i];
        peak = std::fmax (peak, std::fabs (y));
    }
    return peak;
}
} // namespace

#if ! GLANZWERK_TRUE_PEAK_WIDE
float truePeakRunWide (const float tapCoefficients[taps][phases], const float* window, int n, float* peaks) noexcept
{
    float largest = 0.0f;
    for (int j = 0; j < n; ++j)
    {
        const float peak = peakOfOneSample (tapCoefficients, window + taps - 1 + j);
        if (peaks != nullptr)
            peaks[j] = peak;
        largest = std::fmax (largest, peak);
    }
    return largest;
}
#else

// Compiled for AVX; every header is included above, so nothing shared with other files is.
#if defined(__clang__)
#pragma clang attribute push (__attribute__ ((target ("avx"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx")
#endif

float truePeakRunWide (const float tapCoefficients[taps][phases], const float* window, int n, float* peaks) noexcept
{
    __m256 coefficient[phases][taps];
    for (int p = 0; p < phases; ++p)
        for (int i = 0; i < taps; ++i)
            coefficient[p][i] = _mm256_set1_ps (tapCoefficients[i][p]);
    const __m256 magnitudeMask = _mm256_castsi256_ps (_mm256_set1_epi32 (0x7fffffff));
    const __m256 zero = _mm256_setzero_ps();

    __m256 running = zero;
    int j = 0;
    for (; j + 8 <= n; j += 8)
    {
        // Samples j … j + 7; tap i reads the eight samples i places earlier.
        const float* newest = window + taps - 1 + j;
        __m256 peak = zero;
        for (int p = 0; p < phases; ++p)
        {
            __m256 y = _mm256_mul_ps (coefficient[p][0], _mm256_loadu_ps (newest));
            for (int i = 1; i < taps; ++i)
                y = _mm256_add_ps (y, _mm256_mul_ps (coefficient[p][i], _mm256_loadu_ps (newest - i)));
            // maxps returns its second operand when the first is NaN: a NaN sum counts as 0.
            peak = _mm256_max_ps (_mm256_max_ps (_mm256_and_ps (y, magnitudeMask), zero), peak);
        }
        if (peaks != nullptr)
            _mm256_storeu_ps (peaks + j, peak);
        running = _mm256_max_ps (peak, running);
    }

    alignas (32) float lanes[8];
    _mm256_store_ps (lanes, running);
    float largest = 0.0f;
    for (float lane : lanes)
        largest = std::fmax (largest, lane);

    for (; j < n; ++j)
    {
        const float peak = peakOfOneSample (tapCoefficients, window + taps - 1 + j);
        if (peaks != nullptr)
            peaks[j] = peak;
        largest = std::fmax (largest, peak);
    }
    return largest;
}

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif
