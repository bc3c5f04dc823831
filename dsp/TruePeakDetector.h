#pragma once

#include "TruePeakWide.h"

#include <cmath>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define GLANZWERK_TRUE_PEAK_SSE 1
#endif

// Estimates the inter-sample peak of one channel by four-times polyphase interpolation with a
// 48-tap Kaiser-windowed sinc per phase: every phase reads a sine up to 22 kHz at 48 kHz within
// 0.03 dB of its true value (as ffmpeg's and other BS.1770 meters' reconstructions do), so content
// near the Nyquist frequency, cymbals and clipped edges, is seen at its real height. One detector
// per channel; the owner keeps the running maximum. Plain value type: construction fills the
// kernel, nothing ever allocates.
struct TruePeakDetector
{
    static constexpr int phases = truePeakPhases;
    static constexpr int taps = truePeakTaps;
    // How far the output lags the input: the middle of the kernel.
    static constexpr int delaySamples = taps / 2;

    // Interpolation kernel, one row per phase. Phase 0 is a pure delay of 24 samples; phases 1 to
    // 3 interpolate a quarter, a half and three quarters of a sample after it.
    float coefficients[phases][taps];
    // The same kernel tap-major (four phases per tap), for processBlock.
    alignas (16) float tapCoefficients[taps][phases];
    // The last 48 input samples stored twice (positions p and p + 48), so that any 48 consecutive
    // samples can be read without wrapping.
    float history[2 * taps];
    int writePosition = 0; // 0 … 47, where the next sample goes

    TruePeakDetector() noexcept;

    // Clears the history (the owner does this on its reset); the kernel stays.
    void clear() noexcept;

    // Pushes one sample and returns the largest magnitude of the four interpolated phases at the
    // current position, delaySamples behind the input. Never negative.
    float process (float sample) noexcept
    {
        history[writePosition] = sample;
        history[writePosition + taps] = sample;
        writePosition = writePosition + 1 == taps ? 0 : writePosition + 1;

        // x_i = newest − i: the window of the last 48 samples read backwards.
        return peakAt (history + writePosition + taps - 1);
    }

    // The largest magnitude of the four phases for the sample at newest, given the 47 before it.
    float peakAt (const float* newestFirst) const noexcept
    {
#if GLANZWERK_TRUE_PEAK_SSE
        // One lane per phase, each summing its taps in order as the plain loop below does (its
        // leading 0 + first product only differs in the sign of a zero, which the magnitude drops).
        __m128 y = _mm_mul_ps (_mm_load_ps (tapCoefficients[0]), _mm_set1_ps (newestFirst[0]));
        for (int i = 1; i < taps; ++i)
            y = _mm_add_ps (y, _mm_mul_ps (_mm_load_ps (tapCoefficients[i]), _mm_set1_ps (newestFirst[-i])));
        // maxps returns its second operand when the first is NaN, as fmax ignores NaN.
        __m128 peak = _mm_max_ps (_mm_and_ps (y, _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff))), _mm_setzero_ps());
        peak = _mm_max_ps (peak, _mm_movehl_ps (peak, peak));
        peak = _mm_max_ss (peak, _mm_shuffle_ps (peak, peak, 1));
        return _mm_cvtss_f32 (peak);
#else
        float peak = 0.0f;
        for (int p = 0; p < phases; ++p)
        {
            float y = 0.0f;
            for (int i = 0; i < taps; ++i)
                y += coefficients[p][i] * newestFirst[-i];
            peak = std::fmax (peak, std::fabs (y));
        }
        return peak;
#endif
    }

    // Pushes count samples and returns the largest output that process would have returned for
    // any of them (0 for count <= 0), computed four phases at a time with the same arithmetic.
    float processBlock (const float* samples, int count) noexcept;

    // Pushes count samples and writes to peaks[j] what process would have returned for sample j,
    // with the same arithmetic.
    void processEach (const float* samples, float* peaks, int count) noexcept;

    // Blocks eight samples at a time in AVX where the processor has it; the same bits either way.
    bool wideBlocks = truePeakWideAvailable();

private:
    float run (const float* samples, int count, float* peaks) noexcept;
    // The largest output over a window of 47 history samples and n new ones, four phases at a time.
    float largestInChunk (const float* window, int n) const noexcept;
};
