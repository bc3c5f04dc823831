/*
 * Drawing and parameter helpers the module panels share: a help text, word wrapping by measured
 * width, a symmetric dB grid that drawGainGrid builds from gainGridSteps, gainGridY and
 * gainGridLabel, a parameter change sent as one host gesture, and the gain-reduction text.
 */
#include "ui/panels/PanelHelpers.h"

#include "ui/widgets/Fonts.h"
#include "ui/widgets/Palette.h"

#include <cmath>
#include <utility>

namespace ui
{
void drawHint (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area)
{
    g.setColour (colours::muted);
    g.setFont (makeFont (12.0f, italic));
    g.drawFittedText (text, area.toNearestInt(), juce::Justification::topLeft, 6, 1.0f);
}

juce::StringArray wrapLines (const juce::String& text, const juce::Font& font, float width)
{
    // Width is measured in the given font as a float, so lines fill up to the exact limit.
    const auto fits = [&font, width] (const juce::String& line) { return font.getStringWidthFloat (line) <= width; };
    juce::StringArray lines;
    juce::String line;

    for (auto word : juce::StringArray::fromTokens (text, " ", {}))
    {
        if (word.isEmpty())
            continue;

        // The candidate line, with the next word appended, is measured before anything is
        // committed; if it fits, it becomes the line and the next word is tried.
        if (const auto longer = line.isEmpty() ? word : line + " " + word; fits (longer))
        {
            line = longer;
            continue;
        }

        // The current line is flushed before an overlong word is cut, so the word starts on a line
        // of its own.
        if (line.isNotEmpty())
            lines.add (std::exchange (line, {}));

        // A word wider than a line (a long file name) breaks where it reaches the edge.
        while (word.length() > 1 && ! fits (word))
        {
            // The prefix is shortened one character at a time until it fits. At least one
            // character is always taken, so the loop makes progress even when a single character
            // is wider than the line.
            int length = word.length() - 1;

            while (length > 1 && ! fits (word.substring (0, length)))
                --length;

            lines.add (word.substring (0, length));
            word = word.substring (length);
        }

        // The rest of the word, which now fits or is one character, starts the next line.
        line = word;
    }

    if (line.isNotEmpty())
        lines.add (line);

    return lines;
}

std::vector<float> gainGridSteps (float range, float step)
{
    std::vector<float> steps;

    // A step that is not positive would never reach the top; a huge ratio would never end either.
    if (! (range > 0.0f) || ! (step > 0.0f) || range / step > 1000.0f)
        return steps;

    for (int i = 0;; ++i)
    {
        // Each step is computed from i rather than added up, so rounding does not accumulate. For
        // example, range 12 and step 6 give −12, −6, 0, 6, 12.
        const float d = -range + (float) i * step;

        if (! (d <= range + 0.01f))
            break;

        steps.push_back (d);
    }

    return steps;
}

juce::String gainGridLabel (float db)
{
    // For example, −2.5 gives "-2" and 2.5 gives "+2".
    const int whole = (int) db; // truncated towards zero
    return db > 0.0f ? "+" + juce::String (whole) : juce::String (whole);
}

float gainGridY (juce::Rectangle<float> area, float db, float range)
{
    // db = range lands on the top edge and −range on the bottom edge.
    return area.getY() + area.getHeight() * 0.5f - (db / range) * area.getHeight() * 0.5f;
}

void drawGainGrid (juce::Graphics& g, juce::Rectangle<float> area, float range, float step)
{
    g.setFont (makeFont (10.5f, plain));

    for (const float d : gainGridSteps (range, step))
    {
        const float y = gainGridY (area, d, range);
        const bool zero = std::abs (d) < 0.01f;

        g.setColour (zero ? colours::outline : colours::border.withAlpha ((juce::uint8) 0x8c));
        g.fillRect (area.getX(), y, area.getWidth(), 1.0f);

        g.setColour (zero ? colours::titleBlue : colours::muted.withAlpha ((juce::uint8) 0xbf));
        g.drawText (gainGridLabel (d), juce::Rectangle<float> (area.getRight() + 3.0f, y - 7.0f, 32.0f, 14.0f),
                    juce::Justification::centredLeft, true);
    }
}

void setParameterWithGesture (juce::RangedAudioParameter& parameter, float value)
{
    if (! std::isfinite (value))
        return;

    const auto& range = parameter.getNormalisableRange();
    // The value is snapped into the parameter's range before conversion, so the host gets a legal
    // normalised value.
    const float normalised = range.convertTo0to1 (range.snapToLegalValue (value));

    // The begin and end bracket lets the host record the change as a single automation gesture.
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (normalised);
    parameter.endChangeGesture();
}

juce::String gainReductionText (float db)
{
    // Rounded to the shown decimal first, so nothing below the threshold reads "-0.0".
    return (db < -0.05f ? juce::String (std::round (db * 10.0f) / 10.0f + 0.0f, 1) : juce::String ("0.0")) + " dB";
}
} // namespace ui
