/*
 * Places the nine slots, their switch dots and the drag insertion bar in a strip of a given width
 * and height. It also maps pointer positions back to slots and builds the reordered module order
 * for a drag. Every x derives from pitch(), the slot width plus one gap, so slot i starts at pitch
 * × i.
 */
#include "ui/widgets/ChainStripGeometry.h"

#include <algorithm>

namespace ui::chain
{
juce::Rectangle<float> StripGeometry::slotBounds (int slot) const
{
    return { pitch() * (float) slot, 0.0f, slotWidth(), height };
}

juce::Rectangle<float> StripGeometry::dotBounds (int slot) const
{
    // The dot sits 8 in from the slot's left edge and is centred vertically: with height 40 it
    // spans y 12 to 28.
    return { pitch() * (float) slot + 8.0f, height / 2.0f - 8.0f, 16.0f, 16.0f };
}

juce::Rectangle<float> StripGeometry::dotHitArea (int slot) const
{
    return dotBounds (slot).expanded (5.0f);
}

int StripGeometry::slotAt (juce::Point<float> point) const
{
    const float p = pitch();

    // Each zone runs from half a gap before slot i to half a gap before slot i + 1; with width 588
    // (slot 60, pitch 66), slot 1 covers x 63 up to 129.
    if (point.y >= 0.0f && point.y < height)
        for (int i = 0; i < slotCount; ++i)
            if (point.x >= p * (float) i - 3.0f && point.x < p * (float) i - 3.0f + p)
                return i;

    // Reached for points above or below the strip and for points beyond every zone: x below 0
    // gives slot 0, any other point slot 8.
    return point.x < 0.0f ? 0 : slotCount - 1;
}

bool StripGeometry::isFarOutside (juce::Point<float> point) const
{
    // One strip height around the strip still counts as aiming at it.
    return ! juce::Rectangle<float> (0.0f, 0.0f, width, height).expanded (height, height).contains (point);
}

Order moveSlot (const Order& order, int from, int to)
{
    if (from < 0 || from >= slotCount || to < 0 || to >= slotCount || from == to)
        return order;

    Order result = order;
    const int module = result[(size_t) from];

    // Moving right rotates from..to left by one (0,1,2,3,4… with from 1, to 3 gives 0,2,3,1,4…);
    // moving left rotates to..from right by one (from 3, to 1 gives 0,3,1,2,4…).
    if (from < to)
        std::rotate (result.begin() + from, result.begin() + from + 1, result.begin() + to + 1);
    else
        std::rotate (result.begin() + to, result.begin() + from, result.begin() + from + 1);

    result[(size_t) to] = module;
    return result;
}

float insertionBarX (const StripGeometry& geometry, int from, int to)
{
    const float p = geometry.pitch();
    // Moving right puts the bar in the gap after slot to, moving left in the gap before it: width
    // 588, from 2 to 5 gives 66 × 5 + 60 + 3 = 393.
    const float x = from < to ? p * (float) to + geometry.slotWidth() + 3.0f : p * (float) to - 3.0f;

    // Before the first and after the last slot there is no gap: the bar stays inside the strip.
    return juce::jlimit (insertionBarWidth / 2.0f, juce::jmax (insertionBarWidth / 2.0f, geometry.width - insertionBarWidth / 2.0f), x);
}
} // namespace ui::chain
