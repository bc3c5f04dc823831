/*
 * Holds stateless helpers that turn module parameters and sizes into what a multiband panel draws
 * and lays out. They cover the effective band count and crossovers, the plot's logarithmic
 * frequency mapping, the limits on a dragged crossover, and the rectangles for columns, knobs and
 * choices. They also produce each band's readout, with its smoothing, its text and the rows of the
 * plot it covers. Callers pass in sizes, splits and values on every call.
 */
#include "ui/panels/MultibandMapping.h"

#include "dsp/Crossover.h"
#include "ui/panels/PanelHelpers.h"

#include <cmath>

namespace ui::multiband
{
namespace
{
    constexpr float lowestHz = 20.0f;
    constexpr float highestHz = 20000.0f;
    // Used when the host reports no sample rate, for example 0 before playback is prepared.
    constexpr double fallbackSampleRate = 48000.0;

    // Rounded to the shown decimal first, so a small negative value reads "0.0", not "-0.0".
    juce::String oneDecimal (float value)
    {
        // Adding 0.0f turns −0.0 into +0.0. For example, −0.04 rounds to −0, becomes 0, and reads
        // "0.0".
        return juce::String (std::round (value * 10.0f) / 10.0f + 0.0f, 1);
    }
} // namespace

int clampBandCount (float parameterValue)
{
    // Written as a negation so NaN also gives one band. A value of 2.7 truncates to 2, and any
    // value at or above maxBands gives maxBands.
    if (! (parameterValue >= 1.0f))
        return 1;

    return parameterValue >= (float) maxBands ? maxBands : (int) parameterValue;
}

Splits effectiveSplits (float bandCountValue, const float requestedHz[maxSplits], double sampleRate)
{
    Splits splits;
    splits.bandCount = clampBandCount (bandCountValue);
    Crossover::clampSplits (requestedHz, sampleRate > 0.0 ? sampleRate : fallbackSampleRate, splits.hz);
    return splits;
}

PlotArea displayPlot (int width, int height)
{
    PlotArea plot;
    plot.x = 1.0f;
    plot.y = 1.0f;
    plot.w = (float) juce::jmax (width - 2, 0);
    // The plot keeps a 1 px border and leaves the bottom 20 px out; both sizes stay at 0 or above
    // on tiny components.
    plot.h = (float) juce::jmax (juce::jmax (height - 2, 0) - 20, 0);
    plot.fmin = lowestHz;
    plot.fmax = highestHz;
    return plot;
}

float xToFrequency (const PlotArea& plot, float x)
{
    // A zero or NaN width would divide by zero, so the lowest frequency is returned instead.
    if (! (plot.w > 0.0f))
        return (float) plot.fmin;

    // Logarithmic mapping: plot.x gives 20 Hz, the right end gives 20 kHz, and the middle gives
    // √(20 · 20000) ≈ 632 Hz.
    return (float) (plot.fmin * std::exp (std::log (plot.fmax / plot.fmin) * (double) (x - plot.x) / (double) plot.w));
}

int crossoverAt (const PlotArea& plot, const Splits& splits, float x)
{
    // Only the first bandCount − 1 crossovers are checked. The first one within grabDistance wins,
    // so of two close lines the lower one is picked.
    for (int i = 0; i < splits.bandCount - 1; ++i)
        if (std::abs (x - plot.frequencyToX (splits.hz[i])) < grabDistance)
            return i;

    return -1;
}

float dragTarget (const Splits& splits, int index, float requestedHz)
{
    // The plot's ends act as neighbours placed so that the limits become exactly 20 Hz and 20 kHz.
    const float below = index > 0 ? splits.hz[index - 1] : lowestHz / dragRatio;
    // With ratio r, lower = (20 / r) · r = 20 Hz and upper = 20000 · r / r = 20 kHz.
    const float above = index < splits.bandCount - 2 ? splits.hz[index + 1] : highestHz * dragRatio;
    const float lower = below * dragRatio;
    const float upper = above / dragRatio;

    // When the neighbours are closer than r² apart, no legal range exists. Neighbours at 100 and
    // 110 Hz with r = 1.1 give lower 110 > upper 100, so the result is √11000 ≈ 104.9 Hz.
    if (lower > upper)
        return std::sqrt (below * above);

    // Written as a negation so a NaN request lands on the lower limit.
    if (! (requestedHz >= lower))
        return lower;

    return requestedHz > upper ? upper : requestedHz;
}

juce::Range<float> bandRange (const Splits& splits, int band)
{
    const float lo = band <= 0 ? lowestHz : splits.hz[band - 1];
    // The first band starts at 20 Hz and the last band ends at 20 kHz, whatever the crossovers
    // are.
    const float hi = band >= splits.bandCount - 1 ? highestHz : splits.hz[band];
    return { lo, hi };
}

juce::String bandRangeText (const Splits& splits, int band)
{
    const auto range = bandRange (splits, band);
    return formatFrequency (range.getStart()) + juce::String::fromUTF8 (" \u2013 ") + formatFrequency (range.getEnd());
}

juce::Rectangle<int> columnBounds (int band, int width, int height)
{
    // Four columns share the width less 182 px. Width 856 gives c = 674 / 4 = 168, so columns
    // start at 0, 176, 352 and 528, from y = 306 down.
    const int c = (width - 182) / 4;
    return { (c + 8) * band, 306, c, height - 306 };
}

juce::Rectangle<int> sideBounds (int width, int height)
{
    // A 150 px strip at the right edge, level with the columns.
    return { width - 150, 306, 150, height - 306 };
}

juce::Rectangle<int> bandKnobBounds (juce::Rectangle<int> column, int knobCount, int knob)
{
    // At most three knobs per row, with rows rounded up. Five knobs in a 168 px column give two
    // rows of 52 px knobs; knob 4 is second in a row of two, with 52 px to spare, so x = 52 + 26 +
    // 6 and y = 334 + 112.
    const int perRow = juce::jlimit (1, 3, knobCount);
    const int rows = (knobCount + perRow - 1) / perRow;
    const int pitch = rows < 2 ? 132 : 112;
    const int height = rows < 2 ? 128 : 108;
    // A column narrower than 13 px leaves no room and gets zero-width knobs.
    const int usable = column.getWidth() < 13 ? 0 : column.getWidth() - 12;
    const int knobWidth = usable / perRow;

    const int place = knob % perRow;
    const int inRow = juce::jmin (knobCount - (knob - place), perRow);
    const int spare = usable - knobWidth * inRow;

    return { column.getX() + knobWidth * place + spare / 2 + 6, 334 + pitch * (knob / perRow), knobWidth, height };
}

juce::Rectangle<int> bandChoiceBounds (juce::Rectangle<int> column, int choiceCount, int choice)
{
    const int width = column.getWidth() < 13 ? column.getWidth() - 8 : column.getWidth() - 20;
    const int lastY = column.getY() + juce::jmax (column.getHeight(), 0) - 36;
    // Choices stack upward from the column's bottom: the last sits 36 px above it and each earlier
    // one 32 px higher.
    return { column.getX() + 10, lastY - 32 * (choiceCount - 1 - choice), width, 26 };
}

Readout readoutFor (const juce::String& prefix)
{
    if (prefix == "dyn")
        return Readout::gainReduction;
    if (prefix == "imp")
        return Readout::impactGain;
    if (prefix == "exc")
        return Readout::drive;
    if (prefix == "img")
        return Readout::width;
    // Any other prefix shows no readout.
    return Readout::none;
}

float nextReadout (Readout readout, float shown, float incoming, bool moduleOn)
{
    switch (readout)
    {
        case Readout::gainReduction:
            if (! moduleOn)
                return 0.0f;
            // Reduction is negative. A deeper value shows at once; otherwise the shown value falls
            // back by 15 % per call, so −6 with −2 incoming gives −5.1.
            return incoming < shown ? incoming : shown * 0.85f;

        case Readout::impactGain:
            if (! moduleOn)
                return 0.0f;
            // The larger magnitude wins whichever its sign, and falls back the same way.
            return std::abs (incoming) > std::abs (shown) ? incoming : shown * 0.85f;

        case Readout::drive:
        case Readout::width:
            // Drive and width follow the incoming value with no smoothing; none keeps the shown
            // value.
            return incoming;

        case Readout::none:
            break;
    }
    return shown;
}

juce::String readoutText (Readout readout, float value)
{
    switch (readout)
    {
        case Readout::gainReduction:
            return ui::gainReductionText (value);

        case Readout::impactGain:
            // The "+" appears only above 0.05, so a value that rounds to 0.0 carries no sign.
            return (value > 0.05f ? "+" : "") + oneDecimal (value) + " dB";

        case Readout::drive:
            return juce::String (juce::roundToInt (value)) + " %";

        case Readout::width:
            return (value > 0.5f ? "+" : "") + juce::String (juce::roundToInt (value)) + " %";

        case Readout::none:
            break;
    }
    return {};
}

float gainReductionDepth (float valueDb, float plotHeight)
{
    // 12 dB of reduction reaches 55 % of the height; −6 dB gives 0.5 · 0.55 · height, and positive
    // values give 0.
    return juce::jmax (juce::jmin (-valueDb / 12.0f, 1.0f) * plotHeight * 0.55f, 0.0f);
}

std::vector<juce::Range<float>> readoutRows (Readout readout, float plotY, float plotHeight, float value)
{
    constexpr float margin = 2.0f;
    const auto widened = [] (float from, float to) { return juce::Range<float> (from - margin, to + margin); };
    const auto text = widened (0.0f, plotY + 42.0f); // the text's line at plotY + 26, 16 high

    switch (readout)
    {
        case Readout::gainReduction:
            return { text, widened (plotY + 4.0f, plotY + 4.0f + gainReductionDepth (value, plotHeight)) };

        case Readout::impactGain:
        {
            // As the panel draws it: ±9 dB reach 40 % of the height from the middle.
            const float e = juce::jlimit (-1.0f, 1.0f, value / 9.0f) * plotHeight * 0.4f;
            const float mid = plotY + plotHeight * 0.5f;
            return { text, widened (juce::jmin (mid - e, mid), juce::jmax (mid - e, mid)) };
        }

        case Readout::drive:
        case Readout::width:
            // These readouts may change anywhere from the top down to the plot's bottom.
            return { widened (0.0f, plotY + plotHeight) };

        case Readout::none:
            break;
    }

    // Readout::none covers no rows.
    return {};
}
} // namespace ui::multiband
