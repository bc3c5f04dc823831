#pragma once

#include "ui/widgets/BrannvikLookAndFeel.h"
#include "ui/widgets/ChainStrip.h"
#include "ui/widgets/Segmented.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

class GlanzwerkProcessor;

// The plug-in's window. Every child lives on one design canvas of 1100 × 760 units that is scaled
// as a whole to the window, so each position is given once, in design units.
class GlanzwerkEditor : public juce::AudioProcessorEditor
{
public:
    explicit GlanzwerkEditor (GlanzwerkProcessor&);
    ~GlanzwerkEditor() override;

    void resized() override;

    /** Shows the panel of one module (clamped to 0 … 8) and tells the processor which module the
        analyser taps. */
    void selectModule (int module);

    // The design canvas: background, top bar, emblem, maker name, product title and tagline.
    class Content : public juce::Component
    {
    public:
        Content();
        ~Content() override;

        void paint (juce::Graphics&) override;

        std::unique_ptr<juce::Drawable> logo; // empty when the emblem could not be read
    };

    GlanzwerkProcessor& processor;
    BrannvikLookAndFeel lookAndFeel; // outlives every component below
    Content content;
    juce::TooltipWindow tooltipWindow { this, 600 };
    juce::HyperlinkButton websiteLink;
    ui::ChainStrip chainStrip;

    // Module panels by ModuleId; a slot stays empty until its panel exists.
    std::array<std::unique_ptr<juce::Component>, 9> panels;

    juce::TextButton assistantButton, bridgeButton, referenceButton, levelMatchButton;
    std::array<juce::TextButton, 3> listenButtons;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> levelMatchAttachment;
    juce::Label analyserLabel;
    std::unique_ptr<ui::Segmented> analyserSelector;

    // Overlays over everything below the header; a slot stays empty until its overlay exists.
    std::unique_ptr<juce::Component> assistantOverlay, bridgeOverlay, referenceOverlay, curveOverlay;

    int selectedPanel = 0;
    int lastPendingCount = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlanzwerkEditor)
};
