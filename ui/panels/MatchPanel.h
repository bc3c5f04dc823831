#pragma once

#include "ui/panels/ModulePanel.h"
#include "ui/widgets/FileDialog.h"
#include "ui/widgets/Knob.h"

#include <memory>

// The panel of the Match-EQ: loads a finished reference song, lets the processor learn the
// user's own song while it plays, and shows the reference, the learned source and the resulting
// correction on a third-octave plot, with the strength and smoothing knobs below. Loading,
// analysing and learning are the processor's; the panel starts them and draws their state.
class MatchPanel : public ModulePanel
{
public:
    MatchPanel (const ProcessorFaces&, ui::AnalyzerData&);
    ~MatchPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void refresh() override;

    /** Opens the reference dialog (JUCE's own box, asynchronous) in the music or home folder. */
    void chooseReferenceFile();
    /** The dialog's answer: the first result is analysed when it is an existing file; a cancelled
        dialog or a folder loads nothing. */
    void onReferenceChosen (const juce::Array<juce::File>& results);
    void toggleLearning();
    void resetMatch();

    juce::Rectangle<float> plotBounds;
    juce::Rectangle<int> cardBounds;
    juce::TextButton loadButton;
    juce::TextButton learnButton;
    juce::TextButton resetButton;
    ui::Knob amountKnob;
    ui::Knob smoothKnob;
    std::unique_ptr<ui::FileDialog> fileChooser;

    /** Over the reference row: the row's whole text as its tooltip, as the card may shorten it. */
    struct RowTip : juce::Component, juce::SettableTooltipClient
    {
    };
    RowTip referenceTip;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MatchPanel)
};
