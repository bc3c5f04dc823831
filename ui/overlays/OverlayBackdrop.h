#pragma once

#include <juce_graphics/juce_graphics.h>

// Every overlay dims the whole editor with a translucent backdrop and draws its card in the middle.
// The views beside the card still move beneath the backdrop; their repaints repaint the backdrop
// there and, where they reach the card's rounded corners and edges, only the card's rim. A change
// on the card repaints the card alone.
namespace ui::overlay
{
    /** How much of its card an overlay paints for the area being repainted. */
    enum class CardReach
    {
        none,  // only the backdrop
        rim,   // the card's fill, top strip and outline: texts, inner cards and controls lie farther in
        inside // everything
    };

    /** The pixels a card drawn in these bounds may touch: its smoothed edge and a thick outline
        stand out by up to one unit. */
    inline juce::Rectangle<int> cardArea (juce::Rectangle<float> card)
    {
        return card.expanded (1.0f).getSmallestIntegerContainer();
    }

    /** Within the rim: the views beneath are hidden from 6 units inside the card's edge, and every
        card's content starts at least 20 units in. */
    inline juce::Rectangle<int> cardInside (juce::Rectangle<float> card)
    {
        return card.reduced (12.0f).toNearestInt();
    }

    /** Dims what lies beneath; returns how much of the card the area being painted reaches. */
    inline CardReach drawBackdrop (juce::Graphics& g, juce::Colour dim, juce::Rectangle<float> card)
    {
        g.fillAll (dim);

        if (! g.clipRegionIntersects (cardArea (card)))
            return CardReach::none;

        return g.clipRegionIntersects (cardInside (card)) ? CardReach::inside : CardReach::rim;
    }
} // namespace ui::overlay
