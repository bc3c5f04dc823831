#pragma once

#include "ui/widgets/Painters.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// The arithmetic of the Bassfokus panel, free of any component: the low-end plot's axis, which
// border a press grabs, the activity readout and the band the audio path really uses.
namespace bass
{
    constexpr double plotMinHz = 15.0;
    constexpr double plotMaxHz = 2000.0;
    constexpr float grabDistance = 8.0f;

    enum Border
    {
        none = -1,
        lower = 0, // "bass_lo"
        upper = 1  // "bass_hi"
    };

    /** The plot inside its bounds, 15 Hz … 2 kHz: 1 px in on every side and 20 px kept at the
        bottom for the frequency labels (never negative). */
    ui::PlotArea plotArea (juce::Rectangle<float> plotBounds);

    /** The inverse of the plot's axis: 15 · exp(ln(2000/15) · (x − P.x)/P.w); 15 Hz without width. */
    double frequencyAt (const ui::PlotArea&, float x);

    /** The border a press at the point grabs: none outside the bounds (right and bottom edges
        excluded), else the lower one within 8 px of it, else the upper one within 8 px, else none.
        The lower border wins when both are near. */
    Border pickBorder (juce::Rectangle<float> plotBounds, const ui::PlotArea&, juce::Point<float> point, float lowHz, float highHz);

    /** The next shown activity: a published value of larger magnitude replaces the shown one,
        otherwise the shown one decays by 0.85 per tick; 0 while the module is off. */
    float nextActivity (float shown, float published, bool moduleOn);

    /** "+1.5 dB", "0.0 dB", "-3.0 dB": a plus sign only above 0.05 dB. */
    juce::String activityText (float activityDb);

    /** The activity bar in the middle of the band: 32 px wide, ±9 dB reach 40 % of the plot height
        above (positive) or below (negative) the plot's middle. */
    juce::Rectangle<float> activityBar (const ui::PlotArea&, float lowX, float highX, float activityDb);

    /** The rows (y in px, widened by 2 px for anti-aliasing) of the plot that change when the shown
        activity goes from one value to another: the text's line, from the plot's top so that a
        repaint's clip starts where a full one's does, and the span of both bars. */
    std::vector<juce::Range<float>> activityRows (const ui::PlotArea&, float fromDb, float toDb);

    /** The band the module splits out at this sample rate for the two border settings, lowest
        edge first: the borders moved apart to a ratio of at least 1.25 when they come close or
        cross, and then limited as the crossover limits its split points. */
    juce::Range<float> effectiveBand (float lowHz, float highHz, double sampleRate);
} // namespace bass
