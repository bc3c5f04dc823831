#pragma once

#include <algorithm>

// A delay of a few whole samples on both channels, in place: it stands in for a stage whose
// filters delay the signal while that stage is switched off, so the latency stays the same.
//
// Plain value type; nothing allocates. Audio thread only (setLength when preparing).
struct ShortStereoDelay
{
    static constexpr int capacity = 16;

    float ring[2][capacity] {};
    int length = 0; // samples, 0 … capacity
    int index = 0;

    // Sets the delay (clamped to 0 … capacity) and clears it.
    void setLength (int samples) noexcept
    {
        length = std::clamp (samples, 0, capacity);
        reset();
    }

    void reset() noexcept
    {
        for (auto& channel : ring)
            std::fill (std::begin (channel), std::end (channel), 0.0f);
        index = 0;
    }

    void process (float* left, float* right, int count) noexcept
    {
        if (length == 0)
            return;

        float* channels[2] = { left, right };
        for (int i = 0; i < count; ++i)
        {
            for (int c = 0; c < 2; ++c)
            {
                const float delayed = ring[c][index];
                ring[c][index] = channels[c][i];
                channels[c][i] = delayed;
            }
            if (++index >= length)
                index = 0;
        }
    }
};
