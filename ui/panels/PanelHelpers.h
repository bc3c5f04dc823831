#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Drawing and parameter helpers the module panels share.
namespace ui
{
    /** A panel's help text: muted italic 12, fitted top-left into the area (rounded to whole
        pixels), at most six lines and never squeezed. */
    void drawHint (juce::Graphics&, const juce::String& text, juce::Rectangle<float> area);

    /** The text broken into lines no wider than width in the font: at a blank where the next word
        would not fit, and within a word that alone is wider than a line. Nothing is left out:
        the lines hold every character of the text but the blanks they were broken at. */
    juce::StringArray wrapLines (const juce::String& text, const juce::Font& font, float width);

    /** The dB steps of a symmetric gain grid: −range, −range + step, … up to +range (0.01 slack
        for rounding). Empty for a range or step that is not positive. */
    std::vector<float> gainGridSteps (float range, float step);

    /** "+6", "0", "-12": the step truncated to an integer, with a plus sign above zero. */
    juce::String gainGridLabel (float db);

    /** y of a dB value in a grid whose 0 dB line runs through the middle of the area and whose
        ±range lie on its top and bottom edges. */
    float gainGridY (juce::Rectangle<float> area, float db, float range);

    /** Horizontal dB lines across the area at the steps of gainGridSteps, the 0 dB line stronger,
        each labelled to the right of the area. */
    void drawGainGrid (juce::Graphics&, juce::Rectangle<float> area, float range, float step);

    /** Sets the parameter to a value in its own units as one complete host gesture: begin, the
        value snapped to a legal one (clamped into the range) and converted to 0 … 1, end.
        A value that is not a number changes nothing. */
    void setParameterWithGesture (juce::RangedAudioParameter&, float value);

    /** A gain reduction readout: "-3.2 dB", or "0.0 dB" for anything above −0.05 dB (a reduction
        easing back toward 0 from below would read "-0.0 dB" and look like it still works). */
    juce::String gainReductionText (float db);
} // namespace ui
