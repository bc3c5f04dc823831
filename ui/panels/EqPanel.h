#pragma once

#include "ui/panels/EqDisplay.h"
#include "ui/panels/ModulePanel.h"
#include "ui/widgets/Choice.h"
#include "ui/widgets/Knob.h"
#include "ui/widgets/Segmented.h"

#include <array>
#include <memory>

// The panel of the eight-band equaliser: the curve editor above a band card (band buttons, on
// switch, delete, type, slope, channel) and a control card (filter and dynamics knobs). The
// controls follow the band selected in the curve editor.
class EqPanel : public ModulePanel
{
public:
    EqPanel (const ProcessorFaces&, ui::AnalyzerData&);
    ~EqPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void refresh() override;

    /** Binds the band controls to band 0 … 7, or leaves them without a band (−1). */
    void showBand (int band);
    /** A band button: takes an unused band into use as an active bell, then selects it. */
    void useBand (int band);
    void deleteSelectedBand();

    /** The gain scale over the display's top right corner. Band handles beneath it win the mouse. */
    class ScaleSelector : public ui::Segmented
    {
    public:
        ScaleSelector (juce::RangedAudioParameter&, EqDisplay&);
        bool hitTest (int x, int y) override;

    private:
        EqDisplay& display;
    };

    EqDisplay display;
    std::array<juce::TextButton, 8> bandButtons;
    juce::TextButton activeButton, deleteButton;
    ui::Choice typeChoice, slopeChoice, channelChoice;
    std::unique_ptr<juce::ButtonParameterAttachment> activeAttachment;
    std::array<std::unique_ptr<ui::Knob>, 7> knobs;
    std::unique_ptr<ScaleSelector> scaleSelector;

    juce::Rectangle<int> bandCard, controlsCard;
    int dynamicsTitleX = 0;
    int shownBand = -2; // −2: nothing shown yet, so the first showBand always runs
    juce::String stateKey;
    juce::String statusText;
    juce::Colour accentColour { 0 };

private:
    juce::RangedAudioParameter* bandParameter (int band, const char* suffix) const;
    bool isUsed (int band) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EqPanel)
};
