#pragma once

#include "dsp/EqBandSettings.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

// The pure arithmetic of the EQ curve editor: where frequencies and gains lie in the plot, where
// a band's handle sits, which handle the pointer picks, and what a drag, the wheel or a
// double-click writes. The display and its tests share it.
namespace ui::eq
{
    constexpr int bandCount = 8;
    constexpr float minFrequency = 10.0f, maxFrequency = 30000.0f;
    constexpr float gainLimit = 30.0f;             // ± dB of gain and dynamic range
    constexpr float minQ = 0.1f, maxQ = 30.0f;
    constexpr float pickRadius = 14.0f;            // px around a handle that pick it
    constexpr float rightMargin = 40.0f, bottomMargin = 20.0f; // gain labels, frequency labels

    /** True for the types whose gain and dynamics mean something: Glocke, Low Shelf, High Shelf. */
    inline bool hasGain (int type) { return type >= eqBell && type <= eqHighShelf; }

    /** ±dB of the display for the "eq_scale" index: {6, 12, 24, 30}, above 3 → 30, negative → 6. */
    float gainRangeForScale (int scaleIndex);

    /** Spacing of the gain grid lines: 2 dB up to ±6, 3 dB up to ±12, else 6 dB. */
    float gainGridStep (float range);

    /** The plot of a W × H display: (1, 1, plotW, plotH), 40 px free on the right and 20 below. */
    juce::Rectangle<float> plotBoundsFor (float width, float height);

    /** Frequency and gain axes of the plot. Degenerate sizes map to fixed points, never to NaN. */
    struct PlotMapping
    {
        float plotW = 0.0f, plotH = 0.0f, range = 12.0f;

        /** 1 + plotW·ln(f/10)/ln(3000): 10 Hz at x 1, 30 kHz at 1 + plotW. */
        float frequencyToX (float f) const;
        /** The inverse; 10 Hz for a plot without width. */
        float xToFrequency (float x) const;
        /** 0 dB at the plot's middle, ±range 14 px inside the top and bottom edges. */
        float gainToY (float gainDb) const;
        /** The inverse; 0 dB when the plot is too low to span any gain (plotH ≤ 28). */
        float yToGain (float y) const;
        /** Inside the plot: x ≥ 1, y ≥ 1, x < plotW + 1, y < plotH + 1. */
        bool contains (juce::Point<float> p) const;
        /** Where a band's handle sits: its gain for Glocke and shelves, 0 dB for the other types,
            then kept between y 10 and plotH − 8. */
        juce::Point<float> handlePosition (int type, float freqHz, float gainDb) const;
    };

    /** The used band whose handle is nearest to p within the pick radius, or −1. Bands are looked
        at from 7 down to 0 and replace the best only when strictly nearer, so ties go to the
        higher number; the selected band is looked at once more and wins ties (14 px inclusive). */
    int pickBand (const std::array<juce::Point<float>, bandCount>& handles, const std::array<bool, bandCount>& used,
                  int selectedBand, juce::Point<float> p);

    /** The first band not in use, or −1 when all eight are. */
    int firstUnusedBand (const std::array<bool, bandCount>& used);

    /** What a double-click creates at a point: below 30 Hz a Low Cut, above 15 kHz a High Cut (both
        0 dB and Q 0.707), else a Glocke with the gain under the pointer to 0.1 dB and Q 1. */
    struct NewBand
    {
        int type = eqBell;
        float freqHz = 1000.0f, gainDb = 0.0f, q = 1.0f;
    };
    NewBand newBandAt (const PlotMapping&, juce::Point<float> p);

    /** The values a drag writes; a field is written only when its flag is set. */
    struct DragResult
    {
        bool writesFreq = false, writesGain = false, writesRange = false;
        float freqHz = 0.0f, gainDb = 0.0f, rangeDb = 0.0f;
    };

    /** A drag by (dx, dy) px from the press: Shift makes it five times finer; a dynamics drag moves
        only the range (and only of Glocke and shelves), a normal drag the frequency and, for
        Glocke and shelves, the gain. */
    DragResult dragBand (const PlotMapping&, int type, float startFreq, float startGain, float startRange,
                         float dx, float dy, bool fine, bool dynamics);

    /** The wheel: Q times exp(1.5·delta) in 0.1 … 30, or with the dynamics modifier the range
        plus 12·delta in ±30 dB. */
    float wheelQ (float q, float delta);
    float wheelRange (float rangeDb, float delta);

    /** Which band controls apply to the shown band (none shown: all off). */
    struct ControlEnables
    {
        bool active = false, remove = false, type = false, channel = false, frequency = false;
        bool slope = false, gainAndDynamics = false, q = false;
    };
    ControlEnables controlEnables (bool bandShown, int type, int slopeIndex);
} // namespace ui::eq
