/*
 * Draws one line of text over a rounded backing: singleLineBounds places the measured line in the
 * area, textBackingBounds pads it, and drawTextWithBacking fills that padded box before drawing
 * the text on top.
 */
#include "ui/widgets/TextBacking.h"

#include "ui/widgets/Palette.h"

namespace ui
{
namespace
{
    constexpr float sidePadding = 4.0f;
    constexpr float endPadding = 1.0f;
    constexpr float backingCorner = 4.0f;
} // namespace

juce::Rectangle<float> singleLineBounds (const juce::String& text, const juce::Font& font, juce::Rectangle<float> area,
                                         juce::Justification justification)
{
    // The width is capped so the backing never runs past the area when drawText shortens the line
    // with an ellipsis; for example, 200-pixel text in a 120-pixel area gives a 128-wide backing.
    const float width = juce::jmin (font.getStringWidthFloat (text), area.getWidth());
    const float height = juce::jmin (font.getHeight(), area.getHeight());
    return justification.appliedToRectangle (juce::Rectangle<float> (width, height), area);
}

juce::Rectangle<float> textBackingBounds (juce::Rectangle<float> lineBounds)
{
    return lineBounds.expanded (sidePadding, endPadding);
}

void drawTextWithBacking (juce::Graphics& g, const juce::String& text, const juce::Font& font, juce::Colour colour,
                          juce::Rectangle<float> area, juce::Justification justification)
{
    // Empty text draws nothing, not even the backing.
    if (text.isEmpty())
        return;

    g.setColour (colours::textBacking);
    g.fillRoundedRectangle (textBackingBounds (singleLineBounds (text, font, area, justification)), backingCorner);

    g.setColour (colour);
    g.setFont (font);
    g.drawText (text, area, justification, true);
}
} // namespace ui
