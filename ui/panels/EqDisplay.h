#pragma once

#include "processor/ProcessorFaces.h"
#include "ui/panels/EqCurveMath.h"
#include "ui/widgets/CachedPicture.h"
#include "ui/widgets/PaintBeneath.h"
#include "ui/widgets/Painters.h"
#include "ui/widgets/ShownKey.h"
#include "ui/widgets/SpectrumRepaint.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <vector>

namespace ui
{
    class AnalyzerData;
}

// The interactive response of the eight-band equaliser: Pre/Post spectra, every used band's curve
// from the same filter design the audio path runs, the summed curve, the dynamic gain each
// dynamic band applies now, numbered handles and an info box. Holds no band data of its own:
// every paint reads the parameters again. Message thread only.
class EqDisplay : public juce::Component, public juce::SettableTooltipClient
{
public:
    EqDisplay (const ProcessorFaces&, ui::AnalyzerData&);
    ~EqDisplay() override;

    std::function<void (int band)> onBandSelected; // the new selection, −1 for none

    ProcessorFaces faces;
    int selectedBand = -1;
    int hoverBand = -1;
    int dragBand = -1;
    bool dragDynamics = false;
    juce::Point<float> pressPosition;
    float dragStartFreq = 0.0f, dragStartGain = 0.0f, dragStartRange = 0.0f;
    ui::AnalyzerData& analyzer;

    //==============================================================================
    // Geometry (component pixels).
    juce::Rectangle<float> plotBounds() const;
    ui::eq::PlotMapping mapping() const;
    float frequencyToX (float f) const { return mapping().frequencyToX (f); }
    float xToFrequency (float x) const { return mapping().xToFrequency (x); }
    float gainToY (float g) const { return mapping().gainToY (g); }
    float yToGain (float y) const { return mapping().yToGain (y); }
    /** ±dB of the plot from "eq_scale". */
    float gainRange() const;
    juce::Point<float> handlePosition (int band) const;
    juce::String describeBand (int band) const;
    /** Through values[j] at x = 1 + j·plotW/(N − 1), each y kept within 4 px outside the plot. */
    juce::Path responsePath (const std::vector<float>& values) const;

    static juce::Colour bandColour (int band);

    /** The curves one paint draws, at N = max(2, plotW/2) points of the plot. */
    struct Curves
    {
        std::vector<float> frequencies;
        std::array<std::vector<float>, ui::eq::bandCount> bandDb; // empty for an unused band
        std::vector<float> totalDynamic, totalStatic;              // active bands only
        std::array<float, ui::eq::bandCount> dynamicGainDb {};
        bool anyUsed = false, anyDynamic = false;
    };
    Curves computeCurves() const;

    //==============================================================================
    // Bands and their parameters (band 0 … 7; a missing parameter makes these do nothing).
    bool isBandUsed (int band) const;
    void beginBandGesture (int band, const char* suffix);
    void endBandGesture (int band, const char* suffix);
    void setBandValue (int band, const char* suffix, float value);
    float getBandValue (int band, const char* suffix) const;
    void setBandValueAsGesture (int band, const char* suffix, float value);
    /** Ends the gestures a press on a handle opened; nothing while no handle is dragged. */
    void endDrag();

    void selectBand (int band);
    int bandAt (juce::Point<float> p) const;
    int addBandAt (juce::Point<float> p);
    void showBandMenu (int band);
    void applyBandMenuChoice (int band, int result);

    /** The band context menu as showBandMenu opens it. */
    juce::PopupMenu buildBandMenu (int band) const;

    //==============================================================================
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;

    /** Repaints all when anything the display draws besides the spectra changed since the last
        call: a parameter, a band's dynamic gain, the sample rate, the selection, hover or drag;
        else only where the spectra's lines moved. Called by the panel on every editor tick. */
    void repaintIfChanged();

    /** Both spectra's lines as paint draws them now. */
    ui::SpectrumLines spectrumLines() const;

private:
    double sampleRate() const;
    void paintGrid (juce::Graphics&, const ui::eq::PlotMapping&) const;
    ui::PlotArea frequencyPlot() const;
    void paintSpectra (juce::Graphics&);
    void paintCurves (juce::Graphics&, const Curves&) const;
    void paintHandle (juce::Graphics&, int band, const Curves&) const;
    void paintInfoBox (juce::Graphics&) const;
    void paintEmptyHint (juce::Graphics&) const;
    juce::Colour drawnColour (int band) const;

    bool menuOpen = false;
    ui::CachedPicture backdrop; // background and grid
    ui::OpaqueOverBeneath opaqueOverBeneath { *this }; // the cached backdrop holds what lies beneath
    ui::ShownState shown;
    ui::SpectrumRepaints spectrumRepaints;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EqDisplay)
};
