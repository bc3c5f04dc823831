#pragma once

#include "processor/ProcessorFaces.h"
#include "ui/overlays/ArmingDelay.h"
#include "ui/widgets/Choice.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** The layer through which the user runs the mastering assistant: the three targets, start,
    finish early or cancel, the listening and fine-tuning progress and the final report. It shows
    only what the processor's assistant state says, so closing and reopening it (or the editor)
    finds a running assistant where it is. Message thread only. */
class AssistantOverlay : public juce::Component
{
public:
    explicit AssistantOverlay (const ProcessorFaces&);
    ~AssistantOverlay() override;

    /** Brings the controls in line with the assistant state; repaints the card when the state
        changed, and the progress bar alone when only the progress moved. */
    void refresh();

    void paint (juce::Graphics&) override;
    void resized() override;

    std::function<void()> onClose;
    ProcessorFaces faces;
    juce::Rectangle<float> card;

    ui::Choice loudChoice, toneChoice;
    juce::Label intensityLabel;
    juce::Slider intensitySlider;
    std::unique_ptr<juce::SliderParameterAttachment> intensityAttachment;
    juce::TextButton startButton, evaluateButton, cancelButton, closeButton, curvesButton;
    std::function<void()> onOpenCurves;

    int lastState = 0;
    float lastProgress = 0.0f;

    /** Steady milliseconds; tests set their own. */
    ui::OverlayClock clock = ui::steadyOverlayClock();

    /** "Jetzt auswerten" appears where Start was: the second click of a double-click on Start
        must not cut listening short. */
    ui::ArmingDelay evaluateArming;

private:
    void evaluateClicked();
    juce::Rectangle<float> progressTrack() const;
    void paintBody (juce::Graphics&, juce::Rectangle<float> column, int state);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AssistantOverlay)
};
