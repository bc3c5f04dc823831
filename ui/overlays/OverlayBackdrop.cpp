/*
 * Paints the backdrop and card rim that all overlays share, then tells the caller how far the
 * repainted area reaches into the card, so each overlay draws its card's content only when that
 * area needs it.
 */
#include "ui/overlays/OverlayBackdrop.h"

#include "ui/widgets/Palette.h"

namespace ui::overlay
{
CardReach drawBackdropAndRim (juce::Graphics& g, juce::Colour dim, juce::Rectangle<float> card, const CardRim& rim)
{
    g.fillAll (dim);

    // An area that misses the card, its corners and outline included, gets the dim alone.
    if (! g.clipRegionIntersects (cardArea (card)))
        return CardReach::none;

    g.setGradientFill (juce::ColourGradient (colours::header, 0.0f, card.getY(), colours::background, 0.0f, card.getBottom(), false));
    g.fillRoundedRectangle (card, 16.0f);

    juce::ColourGradient strip (colours::accent, card.getX() + rim.stripGradientInset, 0.0f, colours::blue,
                                card.getRight() - rim.stripGradientInset, 0.0f, false);
    strip.addColour (0.5, colours::warning);
    g.setGradientFill (strip);
    g.fillRoundedRectangle (card.getX() + 16.0f, card.getY(), card.getWidth() - 32.0f, 3.0f, 1.5f);

    g.setColour (rim.outline);
    g.drawRoundedRectangle (card.reduced (0.5f), 16.0f, rim.outlineThickness);

    // A clip that touches only the card's outer 12 units gets the rim but no content.
    return g.clipRegionIntersects (cardInside (card)) ? CardReach::inside : CardReach::rim;
}
} // namespace ui::overlay
