/*
 * Implements the editor's painting helpers around a logarithmic frequency axis and its palette.
 * PlotArea::frequencyToX maps Hz to x, frequencyGridLines picks the lines and labels that
 * drawFrequencyGrid places with it, and spectrumLine samples AnalyzerData once per pixel column
 * into y values that drawSpectrum turns back into a filled path with the same one-pixel step. The
 * remaining functions are stateless drawing calls or setters that skip a call when the value
 * already matches.
 */
#include "ui/widgets/Painters.h"

#include "ui/widgets/AnalyzerData.h"
#include "ui/widgets/Fonts.h"
#include "ui/widgets/Palette.h"

#include <cmath>

namespace ui
{
float PlotArea::frequencyToX (double f) const
{
    const double span = std::log (fmax / fmin);

    // A reversed or empty range, or a non-positive frequency, whose logarithm is undefined, pins
    // to the left edge instead of yielding NaN or infinity.
    if (! (span > 0.0) || ! (f > 0.0))
        return x;

    // With fmin 20, fmax 20000 and w 300, f = 632 gives ln(31.6)/ln(1000) ≈ 0.5, so x + 150.
    return x + (float) ((double) w * std::log (f / fmin) / span);
}

std::vector<FrequencyGridLine> frequencyGridLines (double fmin, double fmax)
{
    std::vector<FrequencyGridLine> lines;

    // The first decade starts at 10 Hz, so a range ending at or below it gets no lines.
    if (fmax <= 10.0)
        return lines;

    // Decades grow until the next would start above fmax: for fmin 20 and fmax 20000 the loop
    // visits 10, 100, 1000 and 10000, then stops because 20000 is not above 100000.
    for (double decade = 10.0;; decade *= 10.0)
    {
        for (int m = 1; m <= 9; ++m)
        {
            const double f = m * decade;

            if (f < fmin || f > fmax)
                continue;

            juce::String label;

            // Only multiples 1, 2 and 5 clearly above fmin are labelled: with fmin 20 the 20 Hz
            // line stays bare and 50 Hz is the first label.
            if ((m == 1 || m == 2 || m == 5) && f > 1.3 * fmin)
                label = f >= 1000.0 ? juce::String (f / 1000.0) + "k" : juce::String (juce::roundToInt (f));

            lines.push_back ({ f, m == 1, label });
        }

        // Written as a negation so a NaN fmax also ends the loop.
        if (! (fmax > decade * 10.0))
            break;
    }

    return lines;
}

juce::String formatFrequency (float hz)
{
    // Unit and decimals follow the number as shown: a frequency stored as 999.99994 Hz (1000 Hz after
    // a trip through a parameter's 0…1 range) reads 1.00 kHz, not 1000 Hz.
    if (juce::roundToInt (hz) < 1000)
        return juce::String (juce::roundToInt (hz)) + " Hz";

    const float khz = hz / 1000.0f;
    // The decimals are chosen on the value rounded to hundredths: 9.996 kHz rounds to 1000
    // hundredths and so prints with one decimal as 10.0 kHz.
    return juce::String (khz, std::round (khz * 100.0f) >= 1000.0f ? 1 : 2) + " kHz";
}

juce::Colour multibandColour (int band)
{
    static const juce::Colour table[] = { juce::Colour (0xffffcf3fu), juce::Colour (0xffff7a2au),
                                          juce::Colour (0xffff6b8au), juce::Colour (0xff2aa7ffu) };
    // band & 3 folds any index, negatives included, into 0…3, so band 4 reuses band 0's colour and
    // band -1 gets band 3's.
    return table[band & 3];
}

void drawCard (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius)
{
    g.setColour (colours::background.withAlpha ((juce::uint8) 0x8c));
    g.fillRoundedRectangle (area, cornerRadius);

    g.setColour (colours::border);
    // The border is stroked half a pixel in and one pixel smaller so the 1 px line falls on whole
    // pixels inside area; jmax stops a size under 1 px from going negative.
    g.drawRoundedRectangle (area.getX() + 0.5f, area.getY() + 0.5f, juce::jmax (area.getWidth() - 1.0f, 0.0f),
                            juce::jmax (area.getHeight() - 1.0f, 0.0f), cornerRadius, 1.0f);
}

void drawSectionTitle (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, juce::Justification justification)
{
    g.setColour (colours::titleBlue);
    g.setFont (makeFont (11.5f, bold).withExtraKerningFactor (0.3f));
    g.drawText (text, area, justification, true);
}

void drawPlotBackground (juce::Graphics& g, juce::Rectangle<float> area)
{
    g.setGradientFill (juce::ColourGradient (colours::plotTop, 0.0f, area.getY(), colours::plotBottom, 0.0f, area.getBottom(), false));
    g.fillRoundedRectangle (area, 12.0f);
}

void drawFrequencyGrid (juce::Graphics& g, const PlotArea& plot)
{
    // A plot of zero width has no axis to map onto.
    if (! (plot.w > 0.0f) || ! (plot.fmin > 0.0) || ! (plot.fmax > plot.fmin))
        return;

    g.setFont (makeFont (10.5f, plain));

    for (const auto& line : frequencyGridLines (plot.fmin, plot.fmax))
    {
        const float x = plot.frequencyToX (line.frequency);

        g.setColour (colours::border.withAlpha ((juce::uint8) (line.decade ? 0xe5 : 0x73)));
        g.fillRect (x, plot.y, 1.0f, plot.h);

        if (line.label.isNotEmpty())
        {
            // A label on the plot's edge (a plot ending at 2 kHz) keeps to the plot's side of it
            // instead of being cut by the frame.
            auto box = juce::Rectangle<float> (x - 20.0f, plot.y + plot.h + 3.0f, 40.0f, 14.0f);
            auto justification = juce::Justification::centred;

            // A line on the plot's right edge gives a box ending 20 px past x, beyond the edge
            // plus 2, so the box moves to x − 43 … x − 3 and the text ends 3 px left of the line.
            if (box.getRight() > plot.x + plot.w + 2.0f)
                box.setX (x - 43.0f), justification = juce::Justification::centredRight;
            else if (box.getX() < plot.x - 2.0f)
                box.setX (x + 3.0f), justification = juce::Justification::centredLeft;

            g.setColour (colours::muted.withAlpha ((juce::uint8) 0xbf));
            g.drawText (line.label, box, justification, true);
        }
    }
}

void clipToRoundedRectangle (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius)
{
    const auto pixels = area.toNearestInt();
    const int corner = (int) std::ceil (juce::jmax (cornerRadius, 0.0f));
    // The clip can stay unchanged only when area already lies on whole pixels and the current clip
    // bounds fit inside it; otherwise the rounded path clip is always applied.
    bool clear = pixels.toFloat() == area && pixels.contains (g.getClipBounds());

    // The four squares are the corner×corner blocks at each corner, the only places the rounded
    // outline cuts away; a clip touching none of them would be left as it is by the rounding.
    for (const auto& square : { pixels.withSize (corner, corner), pixels.withLeft (pixels.getRight() - corner).withHeight (corner),
                                pixels.withTop (pixels.getBottom() - corner).withWidth (corner),
                                pixels.withLeft (pixels.getRight() - corner).withTop (pixels.getBottom() - corner) })
        clear = clear && ! g.clipRegionIntersects (square);

    if (clear)
        return;

    juce::Path outline;
    outline.addRoundedRectangle (area, cornerRadius);
    g.reduceClipRegion (outline);
}

float levelToPlotY (const PlotArea& plot, float levelDb, float topDb, float rangeDb)
{
    // With topDb 0, rangeDb 60 and h 120, −30 dB lands at y + 60, while −90 dB would be y + 180
    // and clamps to y + 120.
    const float y = plot.y + (topDb - levelDb) / rangeDb * plot.h;
    return juce::jlimit (plot.y, plot.y + plot.h, y);
}

std::vector<float> spectrumLine (const PlotArea& plot, const AnalyzerData& data, bool post, float topDb, float rangeDb)
{
    std::vector<float> line;
    const auto& spectrum = post ? data.postSpectrum : data.preSpectrum;

    // Unusable inputs give an empty line, which drawSpectrum treats as nothing to draw.
    if (spectrum.empty() || ! (plot.w > 0.0f) || ! (plot.fmin > 0.0) || ! (plot.fmax > plot.fmin) || ! (rangeDb > 0.0f))
        return line;

    const double span = std::log (plot.fmax / plot.fmin);
    // frequencyAt inverts frequencyToX: px = x gives fmin and px = x + w gives fmax.
    const auto frequencyAt = [&] (float px) { return plot.fmin * std::exp ((double) ((px - plot.x) / plot.w) * span); };

    line.reserve ((size_t) plot.w + 2);

    // Each column takes the level over the band from its own edge to the next column's, so
    // adjacent bands meet without gaps; a plot 300 wide yields 301 values.
    for (float px = plot.x; px <= plot.x + plot.w; px += 1.0f)
        line.push_back (levelToPlotY (plot, data.bandLevel (frequencyAt (px), frequencyAt (px + 1.0f), post), topDb, rangeDb));

    return line;
}

SpectrumLines spectrumLines (const PlotArea& plot, const AnalyzerData& data, float topDb, float rangeDb)
{
    // Both lines share the plot and dB scale, so pre and post values compare column by column.
    return { plot.x, spectrumLine (plot, data, false, topDb, rangeDb), spectrumLine (plot, data, true, topDb, rangeDb) };
}

void drawSpectrum (juce::Graphics& g, const PlotArea& plot, const std::vector<float>& heights, juce::Colour fill, juce::Colour line)
{
    if (heights.empty())
        return;

    juce::Path path;
    // Starting at the bottom-left corner and ending at the bottom-right lets closeSubPath close
    // the area down to the plot's floor.
    path.startNewSubPath (plot.x, plot.y + plot.h);

    // The same x steps as spectrumLine, so that each height lands on the column it was taken for.
    float px = plot.x;

    for (const float y : heights)
    {
        path.lineTo (px, y);
        px += 1.0f;
    }

    path.lineTo (plot.x + plot.w, plot.y + plot.h);
    path.closeSubPath();

    // The fill fades from the given colour at the top to alpha 5/255 at the bottom.
    g.setGradientFill (juce::ColourGradient (fill, 0.0f, plot.y, fill.withAlpha ((juce::uint8) 0x05), 0.0f, plot.y + plot.h, false));
    g.fillPath (path);

    g.setColour (line);
    g.strokePath (path, juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void setEnabledDimmed (juce::Component& component, bool enabled)
{
    component.setEnabled (enabled);
    // Enabling also restores alpha 1, so a component enabled again is drawn at full strength.
    component.setAlpha (enabled ? 1.0f : 0.35f);
}

void setTextIfChanged (juce::Button& button, const juce::String& text)
{
    if (button.getButtonText() != text)
        button.setButtonText (text);
}

void setColourIfChanged (juce::Component& component, int colourId, juce::Colour colour)
{
    // The colour is also set when it is only inherited: findColour may already return it from the
    // look-and-feel while the component has no colour of its own, and setting it fixes it on the
    // component.
    if (component.findColour (colourId) != colour || ! component.isColourSpecified (colourId))
        component.setColour (colourId, colour);
}
} // namespace ui
