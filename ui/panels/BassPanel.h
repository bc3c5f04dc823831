#pragma once

#include "ui/panels/BassMapping.h"
#include "ui/panels/ModulePanel.h"
#include "ui/widgets/Knob.h"
#include "ui/widgets/SpectrumRepaint.h"

// The panel of the Bassfokus: the low end from 15 Hz to 2 kHz with the band the module works on,
// its two borders to drag in the plot, how strongly the module works right now as a bar and a
// number, and the four knobs.
class BassPanel : public ModulePanel
{
public:
    BassPanel (const ProcessorFaces&, ui::AnalyzerData&);
    ~BassPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void refresh() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    /** Both spectra's lines as paint draws them now. */
    ui::SpectrumLines spectrumLines() const;

    juce::Rectangle<float> plotBounds;
    juce::Rectangle<int> cardBounds;
    ui::Knob lowKnob;
    ui::Knob highKnob;
    ui::Knob contrastKnob;
    ui::Knob gainKnob;
    float activity = 0.0f;            // dB, the shown activity
    int draggedBorder = bass::none;   // bass::Border

private:
    juce::RangedAudioParameter* borderParameter (int border) const;
    float borderHz (int border) const;

    ui::SpectrumRepaints spectrumRepaints;
    ui::OpaqueOverBeneath opaqueOverBeneath { *this }; // the fixed picture holds what lies beneath

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BassPanel)
};
