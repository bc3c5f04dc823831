#pragma once

#include "processor/ProcessorFaces.h"
#include "ui/panels/MultibandMapping.h"
#include "ui/widgets/CachedPicture.h"
#include "ui/widgets/PaintBeneath.h"
#include "ui/widgets/SpectrumRepaint.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace ui
{
    class AnalyzerData;
}

/** The plot at the top of a multiband panel: the input and output spectrum from 20 Hz to 20 kHz,
    the module's bands as coloured areas (each handed to the panel's painter for its live
    activity) and one line per crossover that the mouse drags. Lines and areas sit where the
    audio path splits, which may differ from the raw parameter values after automation. */
class MultibandDisplay : public juce::Component, public juce::SettableTooltipClient
{
public:
    MultibandDisplay (const ProcessorFaces&, ui::AnalyzerData&, const juce::String& prefix);
    ~MultibandDisplay() override;

    /** Draws a band's activity into its area of the plot; empty until the panel sets it. */
    std::function<void (juce::Graphics&, juce::Rectangle<float> bandArea, int band)> painter;

    /** The parameter prefix + "_bands", truncated and limited to 1 … 4. */
    int bandCount() const;

    /** Crossover i (0 … 2) in Hz where the audio path places it. */
    float crossoverFrequency (int index) const;

    /** All crossovers as the audio path places them, with the band count. */
    ui::multiband::Splits splits() const;

    /** The crossover whose line lies less than 7 px from x, or −1. */
    int crossoverAt (float x) const;

    ui::PlotArea plotArea() const;

    /** Both spectra's lines as paint draws them now. */
    ui::SpectrumLines spectrumLines() const;

    /** Repaints where the spectra's lines moved since the last call (the whole display the first
        time); called by the panel on every editor tick. */
    void repaintMovedSpectra();

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    ProcessorFaces faces;
    ui::AnalyzerData& analyser;
    juce::String prefix;
    int draggedCrossover = -1;

private:
    juce::RangedAudioParameter* crossoverParameter (int index) const;
    void endDrag();

    ui::SpectrumRepaints spectrumRepaints;
    ui::CachedPicture backdrop; // background and grid, which change only with the size
    ui::OpaqueOverBeneath opaqueOverBeneath { *this }; // the cached backdrop holds what lies beneath

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MultibandDisplay)
};
