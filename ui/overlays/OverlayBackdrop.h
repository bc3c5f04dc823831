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

    /** How an overlay's card rim looks beyond what all cards share. */
    struct CardRim
    {
        juce::Colour outline;
        float outlineThickness = 1.0f;
        float stripGradientInset = 0.0f; // the top strip's colours run from this far inside the card's sides
    };

    /** Dims what lies beneath and, where the area being painted reaches the card, draws the card's
        rim. Returns how much of the card the area reaches: the overlay draws the card's content only
        for CardReach::inside. */
    CardReach drawBackdropAndRim (juce::Graphics&, juce::Colour dim, juce::Rectangle<float> card, const CardRim&);
} // namespace ui::overlay
