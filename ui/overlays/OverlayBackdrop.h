#pragma once

#include <juce_graphics/juce_graphics.h>

// Every overlay dims the whole editor with a translucent backdrop and draws its card in the middle.
// The views beside the card still move beneath the backdrop; their repaints repaint the backdrop
// there but nothing of the card, and a change on the card repaints the card alone.
namespace ui::overlay
{
    /** The pixels a card drawn in these bounds may touch: its smoothed edge and a thick outline
        stand out by up to one unit. */
    inline juce::Rectangle<int> cardArea (juce::Rectangle<float> card)
    {
        return card.expanded (1.0f).getSmallestIntegerContainer();
    }

    /** Dims what lies beneath; returns whether the area being painted reaches the card. */
    inline bool drawBackdrop (juce::Graphics& g, juce::Colour dim, juce::Rectangle<float> card)
    {
        g.fillAll (dim);
        return g.clipRegionIntersects (cardArea (card));
    }
} // namespace ui::overlay
