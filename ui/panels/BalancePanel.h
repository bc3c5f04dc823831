#pragma once

#include "dsp/TonalBalanceModule.h"
#include "ui/panels/ModulePanel.h"
#include "ui/widgets/Choice.h"
#include "ui/widgets/Knob.h"

#include <array>
#include <functional>

/** The target the Tonbalance module works towards for the processor's current "bal_target" and
    "bal_tilt": the processor's target levels, tilted and shifted as the module shapes them. Read
    from the settings rather than from what the audio thread published last, so it follows the
    choice also while the module is off and publishes nothing. */
std::array<float, TonalBalanceModule::bandCount> shownBalanceTarget (const ProcessorFaces&);

// The panel of the Tonbalance: the target per octave band as a dashed line, the song's current
// deviation from it as bars and the correction as a line, above the module's controls and the
// button that opens the target-curve overlay. Every value is read again in paint; the editor's
// timer repaints its plot when the target or a readout moved.
class BalancePanel : public ModulePanel
{
public:
    BalancePanel (const ProcessorFaces&, ui::AnalyzerData&);
    ~BalancePanel() override;

    void refresh() override;
    void paint (juce::Graphics&) override;
    void resized() override;

    juce::Rectangle<float> plotBounds;
    juce::Rectangle<int> cardBounds;
    ui::Choice targetChoice;
    ui::Choice speedChoice;
    juce::TextButton curvesButton;
    /** Opens the target-curve overlay; set by the editor, empty by default. */
    std::function<void()> onOpenCurves;
    ui::Knob amountKnob;
    ui::Knob tiltKnob;
    ui::Knob clarityKnob;

private:
    ui::OpaqueOverBeneath opaqueOverBeneath { *this }; // the fixed picture holds what lies beneath

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BalancePanel)
};
