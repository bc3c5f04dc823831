#pragma once

#include <cmath>

// Estimates the inter-sample peak of one channel by four-times polyphase interpolation with a
// 12-tap windowed-sinc kernel. One detector per channel; the owner keeps the running maximum.
// Plain value type: construction fills the kernel, nothing ever allocates.
struct TruePeakDetector
{
    static constexpr int phases = 4;
    static constexpr int taps = 12;

    // Interpolation kernel, one row per phase. Phase 0 is a pure delay of six samples; phases 1 to
    // 3 interpolate a quarter, a half and three quarters of a sample after it.
    float coefficients[phases][taps];
    // The same kernel tap-major (four phases per tap), for processBlock.
    alignas (16) float tapCoefficients[taps][phases];
    // The last 12 input samples stored twice (positions p and p + 12), so that any 12 consecutive
    // samples can be read without wrapping.
    float history[2 * taps];
    int writePosition = 0; // 0 … 11, where the next sample goes

    TruePeakDetector() noexcept;

    // Clears the history (the owner does this on its reset); the kernel stays.
    void clear() noexcept;

    // Pushes one sample and returns the largest magnitude of the four interpolated phases at the
    // current position, six samples behind the input. Never negative.
    float process (float sample) noexcept
    {
        history[writePosition] = sample;
        history[writePosition + taps] = sample;
        writePosition = writePosition + 1 == taps ? 0 : writePosition + 1;

        // x_i = newest − i: the window of the last 12 samples read backwards.
        const float* newestFirst = history + writePosition + taps - 1;
        float peak = 0.0f;
        for (int p = 0; p < phases; ++p)
        {
            float y = 0.0f;
            for (int i = 0; i < taps; ++i)
                y += coefficients[p][i] * newestFirst[-i];
            peak = std::fmax (peak, std::fabs (y));
        }
        return peak;
    }

    // Pushes count samples and returns the largest output that process would have returned for
    // any of them (0 for count <= 0), computed four phases at a time with the same arithmetic.
    float processBlock (const float* samples, int count) noexcept;
};
