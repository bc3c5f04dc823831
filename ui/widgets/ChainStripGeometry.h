#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

// The chain strip's geometry and its reorder rule as plain functions: nine slots with eight gaps
// of 6 units fill the strip's width exactly.
namespace ui::chain
{
    constexpr int slotCount = 9;
    constexpr float gap = 6.0f;
    constexpr float dragThreshold = 6.0f;
    constexpr float insertionBarWidth = 3.0f;

    struct StripGeometry
    {
        float width = 0.0f, height = 0.0f;

        float slotWidth() const { return (width - 8.0f * gap) / 9.0f; }
        float pitch() const { return slotWidth() + gap; }

        juce::Rectangle<float> slotBounds (int slot) const;
        /** The 16 × 16 switch dot near the slot's left edge. */
        juce::Rectangle<float> dotBounds (int slot) const;
        /** The dot grown by 5 on every side: where a click switches the module. */
        juce::Rectangle<float> dotHitArea (int slot) const;

        /** The slot whose zone (the slot plus half of each neighbouring gap) holds the point;
            0 left of the strip, 8 for every other point outside (right, above or below). */
        int slotAt (juce::Point<float> point) const;

        /** A release this far outside the strip cancels a drag instead of moving the module. */
        bool isFarOutside (juce::Point<float> point) const;
    };

    using Order = std::array<int, slotCount>;

    /** The order with the module of slot from moved into slot to (the modules between close up). */
    Order moveSlot (const Order& order, int from, int to);

    /** x of the centre of the insertion bar shown while dragging the module of slot from onto slot
        to: in the gap on the side where the module will land; at the strip's edge, inside it, for
        the first and last slot. */
    float insertionBarX (const StripGeometry&, int from, int to);
} // namespace ui::chain
