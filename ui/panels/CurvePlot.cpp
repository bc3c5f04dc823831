/*
 * Maps levels and frequencies onto the shared 20 Hz … 20 kHz level plot, builds point lists for
 * correction lines and draws them. A caller gets a PlotArea from curvePlotArea, makes points
 * either from bell designs (bellCurvePoints) or from a third-octave curve (bandCurvePoints), and
 * strokes them with strokeCorrectionLine. It finishes with drawCurveLegendAndBorder, so the legend
 * and the frame lie over the curves. curveLevelY is the one level-to-y mapping both kinds of point
 * use.
 */
#include "ui/panels/CurvePlot.h"

#include "assistant/AssistantTargets.h"
#include "dsp/FilterCore.h"
#include "ui/widgets/Fonts.h"
#include "ui/widgets/Palette.h"

#include <cmath>
#include <complex>

namespace ui
{
PlotArea curvePlotArea (juce::Rectangle<float> plotBounds)
{
    PlotArea p;
    p.x = plotBounds.getX() + 1.0f;
    // The legend is drawn at p.y − 22, 14 px high, so it spans bounds.y + 5 to bounds.y + 19
    // inside this 27 px band.
    p.y = plotBounds.getY() + 27.0f;
    p.w = juce::jmax (plotBounds.getWidth() - 2.0f - 38.0f, 0.0f);
    p.h = juce::jmax (juce::jmax (plotBounds.getHeight() - 2.0f - 20.0f, 0.0f) - 26.0f, 0.0f);
    p.fmin = 20.0;
    p.fmax = 20000.0;
    return p;
}

float curveLevelY (const PlotArea& p, float db, float inset)
{
    // With h = 282, +6 dB lands at p.y + 141 − 70.5, a quarter of the way down.
    const float y = p.y + p.h * 0.5f - (db / curvePlotRangeDb) * p.h * 0.5f;
    const float top = p.y + inset;
    // jmax keeps bottom at or below top from inverting when the inset exceeds half the height, so
    // jlimit always gets an ordered range.
    const float bottom = juce::jmax (top, p.y + p.h - inset);

    // A level that is not a number sits on the 0 dB line rather than leaving the path.
    return std::isfinite (y) ? juce::jlimit (top, bottom, y) : juce::jlimit (top, bottom, p.y + p.h * 0.5f);
}

double curveFrequencyAt (const PlotArea& p, float x)
{
    if (! (p.w > 0.0f))
        return p.fmin;

    return p.fmin * std::exp (std::log (p.fmax / p.fmin) * (double) (x - p.x) / (double) p.w);
}

std::vector<juce::Point<float>> bellCurvePoints (const PlotArea& p, const std::vector<CurveBell>& bells, double q,
                                                 double sampleRate, float inset)
{
    std::vector<juce::Point<float>> points;

    // The negated tests also reject a NaN width or sample rate.
    if (! (p.w > 0.0f) || ! (sampleRate > 0.0))
        return points;

    std::vector<FilterCascade> designs;
    designs.reserve (bells.size());

    for (const auto& bell : bells)
    {
        EqBandSettings settings;
        settings.active = true;
        settings.type = eqBell;
        // Keeping the centre at or below 0.45 · fs stays under Nyquist; at 44.1 kHz a 20 kHz bell
        // is designed at 19845 Hz.
        settings.freqHz = (float) std::min (0.45 * sampleRate, bell.centreHz);
        settings.q = (float) q;
        designs.push_back (designBand (settings, bell.gainDb, sampleRate));
    }

    // An 816 px plot gives about 273 points.
    for (float x = p.x; x <= p.x + p.w; x += 3.0f)
    {
        const double f = curveFrequencyAt (p, x);
        std::complex<double> product (1.0, 0.0);

        // Multiplying the complex responses gives the cascade's response, so the bells' gains in
        // dB add up.
        for (const auto& design : designs)
            product *= design.response (f, sampleRate);

        const double magnitude = std::abs (product);
        // A zero magnitude becomes −120 dB, which curveLevelY clamps to the bottom edge.
        const float level = magnitude > 0.0 ? (float) (20.0 * std::log10 (magnitude)) : -curvePlotRangeDb * 10.0f;
        points.emplace_back (x, curveLevelY (p, level, inset));
    }

    return points;
}

std::vector<juce::Point<float>> bandCurvePoints (const PlotArea& p, const BandCurve& rawDb)
{
    std::vector<juce::Point<float>> points;
    // The levels come from the normalised curve, while the gap test below uses the raw one.
    const auto normalised = normaliseCurve (rawDb);

    for (int i = 0; i < bandCurveSize; ++i)
    {
        // "Below −100 dB" is false for NaN too, so such a band would join the path: leave it out.
        if (! (rawDb[(size_t) i] >= -100.0f))
            continue;

        points.emplace_back (p.frequencyToX (bandCentreHz (i)), curveLevelY (p, normalised[(size_t) i], 1.0f));
    }

    return points;
}

juce::Path polylineThrough (const std::vector<juce::Point<float>>& points)
{
    juce::Path path;

    if (points.empty())
        return path;

    path.startNewSubPath (points.front());

    for (size_t i = 1; i < points.size(); ++i)
        path.lineTo (points[i]);

    return path;
}

void strokeCorrectionLine (juce::Graphics& g, const PlotArea& p, const std::vector<juce::Point<float>>& points, juce::Colour glow)
{
    if (points.size() < 2)
        return;

    const auto path = polylineThrough (points);
    g.setColour (glow);
    // The wide glow goes first so the thin gradient line lies on top of it.
    g.strokePath (path, juce::PathStrokeType (5.0f));

    // The gradient runs across the plot's full width, whatever span the points cover.
    g.setGradientFill (juce::ColourGradient (colours::accent, p.x, 0.0f, colours::warning, p.x + p.w, 0.0f, false));
    g.strokePath (path, juce::PathStrokeType (2.2f));
}

void drawCurveLegendAndBorder (juce::Graphics& g, const PlotArea& p, juce::Rectangle<float> plotBounds,
                               std::initializer_list<CurveLegendEntry> legend)
{
    g.setFont (makeFont (11.0f, plain));
    const float legendY = p.y - 22.0f;

    for (const auto& entry : legend)
    {
        g.setColour (entry.colour);
        g.drawText (entry.text, juce::Rectangle<float> (p.x + entry.x, legendY, entry.width, 14.0f), juce::Justification::centredLeft, true);
    }

    g.setColour (colours::border);
    // The half-pixel offset keeps the 1 px frame on whole pixels.
    g.drawRoundedRectangle (plotBounds.getX() + 0.5f, plotBounds.getY() + 0.5f, juce::jmax (plotBounds.getWidth() - 1.0f, 0.0f),
                            juce::jmax (plotBounds.getHeight() - 1.0f, 0.0f), 12.0f, 1.0f);
}

double displaySampleRate (double reported)
{
    // A NaN rate also fails the test and gives 48000.
    return reported > 0.0 ? reported : 48000.0;
}
} // namespace ui
