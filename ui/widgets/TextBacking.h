#pragma once

#include <juce_graphics/juce_graphics.h>

// Text that stays readable where a curve, a trace or a spectrum runs beneath it: a single line
// drawn over a small dark backing in the plots' own colour, so that what was drawn before it
// passes behind the letters instead of through them.
namespace ui
{
    /** Where a single line of the text in the font lands when drawn into the area with the
        justification (as Graphics::drawText places it): its measured width, no wider than the
        area, and the font's height. */
    juce::Rectangle<float> singleLineBounds (const juce::String& text, const juce::Font&, juce::Rectangle<float> area,
                                             juce::Justification);

    /** The backing behind a line of text with these bounds: a few pixels wider on each side and
        one pixel taller above and below. */
    juce::Rectangle<float> textBackingBounds (juce::Rectangle<float> lineBounds);

    /** The text as Graphics::drawText draws a single line (with an ellipsis when it does not fit),
        over a rounded backing (textBackingBounds) filled in colours::textBacking. */
    void drawTextWithBacking (juce::Graphics&, const juce::String& text, const juce::Font&, juce::Colour,
                              juce::Rectangle<float> area, juce::Justification);
} // namespace ui
