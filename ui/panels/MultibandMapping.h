#pragma once

#include "ui/widgets/Painters.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

// The multiband panel's and display's arithmetic as pure functions: where the crossover lines lie,
// which one the pointer grabs, how far a drag may take it, where each band control sits, and what
// each band's activity readout shows.
namespace ui::multiband
{
    constexpr int maxBands = 4;
    constexpr int maxSplits = maxBands - 1;

    /** Neighbouring crossovers that the user drags keep at least this frequency ratio. */
    constexpr float dragRatio = 1.15f;

    /** A press this close (in px) to a crossover line grabs it. */
    constexpr float grabDistance = 7.0f;

    /** The band count as the audio path reads it: the parameter value truncated, limited to 1 … 4. */
    int clampBandCount (float parameterValue);

    /** The crossovers as the audio path places them: the requested frequencies limited to
        20 Hz … 0.45·sampleRate and each at least 1.12 times above the one below. A sample rate that
        is not positive (nothing prepared yet) counts as 48 kHz. */
    struct Splits
    {
        int bandCount = 1;
        float hz[maxSplits] {};
    };

    Splits effectiveSplits (float bandCountValue, const float requestedHz[maxSplits], double sampleRate);

    /** The display's plot: x 1, y 1, W − 2 wide, H − 22 high (never negative), 20 Hz … 20 kHz. */
    PlotArea displayPlot (int width, int height);

    /** f(x) = 20·exp(ln(1000)·(x − plot.x)/plot.w); 20 Hz for a plot without width. */
    float xToFrequency (const PlotArea& plot, float x);

    /** The first crossover (0 … bandCount − 2) whose line lies less than grabDistance from x, or −1. */
    int crossoverAt (const PlotArea& plot, const Splits& splits, float x);

    /** Where a drag of crossover i towards requestedHz places it: at least dragRatio above the
        crossover below (20 Hz for the first) and dragRatio below the one above (20 kHz for the last).
        When the neighbours already lie closer than that allows, the split goes to the middle
        between them (geometric mean), so it never passes either neighbour. */
    float dragTarget (const Splits& splits, int index, float requestedHz);

    /** The lower and upper frequency of band i: 20 Hz, the crossovers, 20 kHz. */
    juce::Range<float> bandRange (const Splits& splits, int band);

    /** "20 Hz – 20.0 kHz": the band's range as the column header shows it. */
    juce::String bandRangeText (const Splits& splits, int band);

    // Panel layout (panel coordinates, panel W × H).

    /** Column of band i: ((c + 8)·i, 306, c, H − 306) with c = (W − 182)/4. */
    juce::Rectangle<int> columnBounds (int band, int width, int height);

    /** The side column: (W − 150, 306, 150, H − 306). */
    juce::Rectangle<int> sideBounds (int width, int height);

    /** Knob j of a column holding knobCount knobs: rows of up to three, centred in the column. */
    juce::Rectangle<int> bandKnobBounds (juce::Rectangle<int> column, int knobCount, int knob);

    /** Choice j of a column holding choiceCount choices, stacked up from the column's bottom. */
    juce::Rectangle<int> bandChoiceBounds (juce::Rectangle<int> column, int choiceCount, int choice);

    // Band activity readouts.

    enum class Readout
    {
        none,
        gainReduction, // "dyn": compressor gain reduction in dB (≤ 0)
        impactGain,    // "imp": impact gain change in dB
        drive,         // "exc": drive in %
        width          // "img": width in %
    };

    Readout readoutFor (const juce::String& prefix);

    /** The next shown value of a band. incoming is the value the audio thread published since the
        last refresh (gain reduction, impact) or the parameter value (drive, width). Gain reduction
        follows a deeper value at once and otherwise falls back by 0.85 per refresh; impact does so
        by magnitude. A module that is switched off shows 0 for gain reduction and impact; drive and
        width stay, as they are settings, not activity. */
    float nextReadout (Readout, float shown, float incoming, bool moduleOn);

    /** The readout's text: "-10.0 dB", "+2.5 dB", "40 %", "+25 %". */
    juce::String readoutText (Readout, float value);

    /** How far (px) the gain-reduction area hangs from the top of a band area plotHeight high:
        min(−v/12, 1)·plotHeight·0.55, at least 0. */
    float gainReductionDepth (float valueDb, float plotHeight);

    /** The rows (y in px, widened by 2 px for anti-aliasing) of a display whose plot starts at plotY
        and is plotHeight high that a band's readout of the value draws and that change with it: the
        text's line, from the display's top (y = 0) so that a repaint's clip starts where a full
        one's does, and the bar of the gain reduction (hanging from the top) or of the impact gain
        (around the middle); the whole plot for drive and width, whose pictures fill it. */
    std::vector<juce::Range<float>> readoutRows (Readout, float plotY, float plotHeight, float value);
} // namespace ui::multiband
