#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// Shared painting helpers of the editor: cards, section titles, plot backgrounds, the logarithmic
// frequency grid, band colours, frequency texts and dimmed disabled controls.
namespace ui
{
    class AnalyzerData;

    /** A plot rectangle in component coordinates with a logarithmic frequency axis from fmin to fmax Hz. */
    struct PlotArea
    {
        float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f;
        double fmin = 20.0, fmax = 20000.0;

        /** x + w·ln(f/fmin)/ln(fmax/fmin). */
        float frequencyToX (double f) const;
    };

    /** One vertical line of the frequency grid. */
    struct FrequencyGridLine
    {
        double frequency;
        bool decade;        // m = 1: the stronger line
        juce::String label; // empty when the line carries no label
    };

    /** The lines of the grid between fmin and fmax: m·d for the decades d = 10, 100, … and m = 1 … 9;
        labels at m = 1, 2, 5 above 1.3·fmin ("50", "1k", "20k"). Empty when fmax ≤ 10. */
    std::vector<FrequencyGridLine> frequencyGridLines (double fmin, double fmax);

    /** "440 Hz", "2.50 kHz", "12.0 kHz": two decimals below 10 kHz, one above. */
    juce::String formatFrequency (float hz);

    /** The four band colours, indexed by band & 3. */
    juce::Colour multibandColour (int band);

    void drawCard (juce::Graphics&, juce::Rectangle<float> area, float cornerRadius);
    void drawSectionTitle (juce::Graphics&, const juce::String& text, juce::Rectangle<float> area, juce::Justification);
    void drawPlotBackground (juce::Graphics&, juce::Rectangle<float> area);
    void drawFrequencyGrid (juce::Graphics&, const PlotArea&);

    /** Reduces g's clip to the rounded rectangle (on whole pixels) for drawing paths, which it
        changes only in its four corners: while the clip lies inside the rectangle and clear of the
        corners, the clip stays a list of rectangles, through which a path fills much more cheaply
        and to the same pixels. Not for rectangles with fractional edges, which JUCE blends a step
        differently through a rounded clip. */
    void clipToRoundedRectangle (juce::Graphics&, juce::Rectangle<float> area, float cornerRadius);

    /** y of a level in a plot whose top edge stands for topDb and which spans rangeDb, clamped to the plot. */
    float levelToPlotY (const PlotArea&, float levelDb, float topDb, float rangeDb);

    /** The y of the post or the pre spectrum's line at the pixel columns x, x + 1, … x + w of the
        plot, as drawSpectrum draws it; empty when drawSpectrum draws nothing. */
    std::vector<float> spectrumLine (const PlotArea&, const AnalyzerData&, bool post, float topDb, float rangeDb);

    /** The lines of a view's two spectra as drawn at one tick: the y of each line at the pixel
        columns x, x + 1, … (spectrumLine); an empty line is not drawn. */
    struct SpectrumLines
    {
        float x = 0.0f;
        std::vector<float> pre, post;
    };

    /** Both spectra's lines in the plot (spectrumLine with the same scale). */
    SpectrumLines spectrumLines (const PlotArea&, const AnalyzerData&, float topDb, float rangeDb);

    /** The post or the pre spectrum as a filled curve from its line (spectrumLine), one point per
        pixel column; nothing when the line is empty. */
    void drawSpectrum (juce::Graphics&, const PlotArea&, const std::vector<float>& heights, juce::Colour fill, juce::Colour line);

    /** Enables or disables the component; a disabled one is drawn at alpha 0.35, never hidden. */
    void setEnabledDimmed (juce::Component&, bool enabled);

    /** Sets the button's text or the component's colour only when it differs, so a clock that
        sets them on every tick repaints nothing while they stay the same. */
    void setTextIfChanged (juce::Button&, const juce::String& text);
    void setColourIfChanged (juce::Component&, int colourId, juce::Colour);
} // namespace ui
