#pragma once

#include "ui/panels/MaximizerHistory.h"
#include "ui/panels/ModulePanel.h"
#include "ui/widgets/Choice.h"
#include "ui/widgets/Knob.h"
#include "ui/widgets/Segmented.h"

#include <memory>

// The panel of the final limiter: about ten seconds of its gain reduction and of the momentary
// loudness at the output, with the −14 LUFS streaming line, above the five knobs, the limiter
// mode, the True Peak switch and the dither choice.
class MaximizerPanel : public ModulePanel
{
public:
    MaximizerPanel (const ProcessorFaces&, ui::AnalyzerData&);
    ~MaximizerPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void refresh() override;

    juce::Rectangle<float> plotBounds;
    juce::Rectangle<int> cardBounds;
    ui::Knob gainKnob;
    ui::Knob ceilingKnob;
    ui::Knob characterKnob;
    ui::Knob transientKnob;
    ui::Knob linkKnob;
    std::unique_ptr<ui::Segmented> modeSelector;
    juce::TextButton truePeakButton;
    std::unique_ptr<juce::ButtonParameterAttachment> truePeakAttachment;
    ui::Choice ditherChoice;
    maximizer::History history;
    float shownReduction = 0.0f;

private:
    ui::OpaqueOverBeneath opaqueOverBeneath { *this }; // the fixed picture holds what lies beneath

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MaximizerPanel)
};
