#pragma once

#include "dsp/BandCurve.h"
#include "ui/widgets/Painters.h"

#include <vector>

// The level plot the Match and Balance panels share: 20 Hz … 20 kHz on a ±12 dB scale, a legend
// row above, frequency labels below and dB labels to the right, and a correction line built from
// bell filters as the audio path designs them.
namespace ui
{
    constexpr float curvePlotRangeDb = 12.0f;

    /** The plot area inside the plot bounds: 1 px in from the left, 27 px down for the legend,
        38 px kept right for the dB labels and 20 px below for the frequency labels (never
        negative). At 856 × 330 bounds: (1, 27, 816, 282). */
    PlotArea curvePlotArea (juce::Rectangle<float> plotBounds);

    /** y of a level: 0 dB in the middle, ±12 dB at the top and bottom edges, clamped to
        [top + inset, bottom − inset]. */
    float curveLevelY (const PlotArea&, float db, float inset);

    /** The frequency at x: the inverse of the plot's logarithmic axis. */
    double curveFrequencyAt (const PlotArea&, float x);

    /** One bell of a correction line. */
    struct CurveBell
    {
        double centreHz;
        float gainDb;
    };

    /** Points of the summed response of the bells every 3 px from the plot's left to its right
        edge: each bell is an EQ bell with quality q at min(0.45 · sampleRate, centre), designed as
        the audio path designs it; the level is 20·log10 of the magnitude of the product of the
        responses, mapped by curveLevelY with the inset. Empty for a plot without width. */
    std::vector<juce::Point<float>> bellCurvePoints (const PlotArea&, const std::vector<CurveBell>& bells, double q,
                                                     double sampleRate, float inset);

    /** Points of a third-octave curve normalised over its midrange, one per band with data in band
        order; a band whose raw level lies below −100 dB (no energy) is left out, so the line joins
        its neighbours. Mapped with curveLevelY and an inset of 1 px. */
    std::vector<juce::Point<float>> bandCurvePoints (const PlotArea&, const BandCurve& rawDb);

    /** Straight segments through the points in order; an empty path for no points. */
    juce::Path polylineThrough (const std::vector<juce::Point<float>>& points);

    /** The correction line: a 5 px glow in the colour, then 2.2 px with a gradient from the
        accent at the plot's left to the warning colour at its right, both with mitred joints and
        flat ends. Nothing for fewer than two points. */
    void strokeCorrectionLine (juce::Graphics&, const PlotArea&, const std::vector<juce::Point<float>>& points, juce::Colour glow);

    /** One entry of the legend row: its text and colour, starting x from the plot's left edge
        and its width. */
    struct CurveLegendEntry
    {
        juce::String text;
        juce::Colour colour;
        float x;
        float width;
    };

    /** The legend row 22 px above the plot in 11 pt, then the 1 px border round the plot bounds
        with 12 px corners, drawn over the curves. */
    void drawCurveLegendAndBorder (juce::Graphics&, const PlotArea&, juce::Rectangle<float> plotBounds,
                                   std::initializer_list<CurveLegendEntry> legend);

    /** The processor's sample rate, 48000 while it reports none. */
    double displaySampleRate (double reported);
} // namespace ui
