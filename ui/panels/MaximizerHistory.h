#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

// The Maximizer panel's scrolling record and its arithmetic, free of any component: about ten
// seconds (300 editor ticks of 33 ms) of gain reduction and momentary loudness, and where they
// lie in the history area.
namespace maximizer
{
    constexpr int historyLength = 300;
    constexpr float referenceLufs = -14.0f;

    /** Two fixed rings written one slot per tick; slot `next` holds the oldest entry. */
    struct History
    {
        std::array<float, historyLength> reduction;  // dB, 0 or negative
        std::array<float, historyLength> loudness;   // LUFS
        int next = 0;

        History();

        /** Overwrites the oldest slot of both rings and moves on, wrapping after 300. */
        void push (float reductionDb, float loudnessLufs) noexcept;

        /** Entry i counted from the oldest (0) to the newest (299). */
        float reductionAt (int i) const noexcept;
        float loudnessAt (int i) const noexcept;
    };

    /** The history area inside the plot bounds: 14 px in, 30 px down for the readouts, 40 px kept
        right for the level labels and 16 px at the bottom (never negative). */
    juce::Rectangle<float> historyArea (juce::Rectangle<float> plotBounds);

    /** y of a level: −30 at the bottom of the area, 0 at its top, clamped between. */
    float levelY (juce::Rectangle<float> area, float levelDb);

    /** x of entry i (0 the oldest, 299 the newest). */
    float entryX (juce::Rectangle<float> area, int i);

    /** y of the lower edge of the reduction area hanging from the top: 12 dB reach the middle,
        deeper reductions stay there. */
    float reductionY (juce::Rectangle<float> area, float reductionDb);

    /** The readout: a deeper reduction shows at once, otherwise it eases 10 % of the way per tick. */
    float nextShownReduction (float shown, float published) noexcept;
} // namespace maximizer
