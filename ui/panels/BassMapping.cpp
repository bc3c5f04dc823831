/*
 * Turns the Bassfokus plot's pixels, the border parameters and the published meter value into
 * geometry and readouts, with no component state, so the panel's paint, refresh and mouse handlers
 * share one mapping. plotArea supplies the PlotArea that frequencyAt, pickBorder, activityBar and
 * activityRows work on. effectiveBand runs a throwaway crossover to learn which band the audio
 * path really splits out.
 */
#include "ui/panels/BassMapping.h"

#include "dsp/BassFocusModule.h"

#include <cmath>

namespace bass
{
ui::PlotArea plotArea (juce::Rectangle<float> plotBounds)
{
    ui::PlotArea p;
    p.x = plotBounds.getX() + 1.0f;
    p.y = plotBounds.getY() + 1.0f;
    p.w = juce::jmax (plotBounds.getWidth() - 2.0f, 0.0f);
    // The 2 px frame comes off before the 20 px label strip, each step clamped at zero; 330 px
    // high bounds give h = 308.
    p.h = juce::jmax (juce::jmax (plotBounds.getHeight() - 2.0f, 0.0f) - 20.0f, 0.0f);
    p.fmin = plotMinHz;
    p.fmax = plotMaxHz;
    return p;
}

double frequencyAt (const ui::PlotArea& p, float x)
{
    // The negated test also catches a NaN width, and it keeps the division below away from zero.
    if (! (p.w > 0.0f))
        return p.fmin;

    // Half way across, the result is 15 · sqrt(2000/15) ≈ 173 Hz.
    return p.fmin * std::exp (std::log (p.fmax / p.fmin) * (double) (x - p.x) / (double) p.w);
}

Border pickBorder (juce::Rectangle<float> plotBounds, const ui::PlotArea& p, juce::Point<float> point, float lowHz, float highHz)
{
    if (! plotBounds.contains (point))
        return none;

    if (std::abs (point.x - p.frequencyToX (lowHz)) < grabDistance)
        return lower;

    if (std::abs (point.x - p.frequencyToX (highHz)) < grabDistance)
        return upper;

    return none;
}

float nextActivity (float shown, float published, bool moduleOn)
{
    if (! moduleOn)
        return 0.0f;

    // The test compares magnitudes but keeps the sign. With 4 dB shown, a published −5 replaces
    // it, while a published 2 lets it decay to 3.4.
    return std::abs (published) > std::abs (shown) ? published : shown * 0.85f;
}

juce::String activityText (float activityDb)
{
    // A value that rounds to zero reads "0.0 dB", never "-0.0 dB" while a negative one decays.
    if (! (std::abs (activityDb) >= 0.05f))
        return "0.0 dB";

    return (activityDb > 0.05f ? "+" : "") + juce::String (activityDb, 1) + " dB";
}

juce::Rectangle<float> activityBar (const ui::PlotArea& p, float lowX, float highX, float activityDb)
{
    const float mid = p.y + p.h * 0.5f;
    // At 4.5 dB on a 308 px plot, a = 308 · 0.5 · 0.4 ≈ 61.6 px above the middle; anything beyond
    // ±9 dB stops at ±123 px.
    const float a = p.h * juce::jlimit (-1.0f, 1.0f, activityDb / 9.0f) * 0.4f;
    // The top is mid − a for a positive value and mid for a negative one, so the height abs(a)
    // always reaches down from the top edge.
    return { lowX + (highX - lowX) * 0.5f - 16.0f, juce::jmin (mid - a, mid), 32.0f, std::abs (a) };
}

std::vector<juce::Range<float>> activityRows (const ui::PlotArea& p, float fromDb, float toDb)
{
    constexpr float margin = 2.0f;
    // Only the rows matter here, so the bars are built at x 0.
    const auto from = activityBar (p, 0.0f, 0.0f, fromDb), to = activityBar (p, 0.0f, 0.0f, toDb);
    const float top = juce::jmin (from.getY(), to.getY()), bottom = juce::jmax (from.getBottom(), to.getBottom());

    // The text's line at p.y + 10, 16 high; the plot's frame lies a pixel above p.y.
    return { { p.y - 1.0f - margin, p.y + 26.0f + margin }, { top - margin, bottom + margin } };
}

juce::Range<float> effectiveBand (float lowHz, float highHz, double sampleRate)
{
    float splits[Crossover::maxSplits] {};
    bassFocusSplits (lowHz, highHz, splits);

    // The crossover's own limits decide the rest: a fresh one takes its targets as they are.
    Crossover crossover;
    // A sample rate of zero or below, before the processor is prepared, falls back to 48 kHz.
    crossover.sampleRate = sampleRate > 0.0 ? sampleRate : 48000.0;
    crossover.primed = false;
    crossover.setSplits (3, splits);
    return { crossover.splitTargetHz[0], crossover.splitTargetHz[1] };
}
} // namespace bass
