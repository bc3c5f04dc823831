#pragma once

#include "processor/ProcessorFaces.h"
#include "ui/editor/CoveredViews.h"
#include "ui/editor/TooltipsWhileInside.h"
#include "ui/panels/ModulePanel.h"
#include "ui/widgets/AnalyzerData.h"
#include "ui/widgets/BrannvikLookAndFeel.h"
#include "ui/widgets/CachedPicture.h"
#include "ui/widgets/ChainStrip.h"
#include "ui/widgets/MeterPanel.h"
#include "ui/widgets/Segmented.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

class GlanzwerkProcessor;
class ModulePanel;

// The plug-in's window. Every child lives on one design canvas of 1100 × 760 units that is scaled
// as a whole to the window, so each position is given once, in design units.
class GlanzwerkEditor : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    explicit GlanzwerkEditor (GlanzwerkProcessor&);
    ~GlanzwerkEditor() override;

    void resized() override;

    /** Shows the panel of one module (clamped to 0 … 8) and tells the processor which module the
        analyser taps. */
    void selectModule (int module);

    /** 0 Master, 1 Original (the unprocessed input), 2 Referenz: sets "compare" and "ref_listen";
        Referenz with the file source and no song loaded also opens the reference player. */
    void setListenMode (int mode);

    /** Sets a switch parameter as one gesture; nothing when it already has that state. */
    void setBoolParameter (const juce::String& id, bool on);

    // At most one overlay is visible: showing one hides the other three.
    void showAssistantOverlay (bool show);
    void showBridgeOverlay (bool show);
    void showReferenceOverlay (bool show);
    void showCurveOverlay (bool show);

    /** The 33 ms clock of the editor: header, meters, analyser, the visible panel and overlay. */
    void timerCallback() override;

    // The design canvas: background, top bar, emblem, maker name, product title and tagline.
    class Content : public juce::Component
    {
    public:
        Content();
        ~Content() override;

        /** Draws the canvas from a picture of it kept at the screen's pixel scale: everything the
            canvas paints itself is fixed, and every repaint of a child repaints the canvas behind it. */
        void paint (juce::Graphics&) override;

        /** The canvas itself, drawn afresh. */
        void paintCanvas (juce::Graphics&);

        std::unique_ptr<juce::Drawable> logo; // empty when the emblem could not be read

    private:
        ui::CachedPicture picture;
    };

    /** The processor as the editor and its views see it. */
    ProcessorFaces faces;
    BrannvikLookAndFeel lookAndFeel; // outlives every component below
    Content content;
    TooltipsWhileInside tooltips { *this, 600 };
    juce::HyperlinkButton websiteLink;
    ui::AnalyzerData analyserData;
    ui::ChainStrip chainStrip;
    ui::MeterPanel meterPanel;

    // Module panels by ModuleId; a slot stays empty until its panel exists.
    std::array<std::unique_ptr<ModulePanel>, 9> panels;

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
    // Read on every tick: looked up by name once.
    const std::atomic<float>* referenceListenValue = faces.apvts.getRawParameterValue ("ref_listen");
    const std::atomic<float>* compareValue = faces.apvts.getRawParameterValue ("compare");

    // Keeps repaints beneath the shown overlay's card from reaching the window.
    std::unique_ptr<CoveredViews> coveredViews;

    void buildAssistantAndBridgeOverlays();
    void watchCoveredViews();
    void showOverlay (std::unique_ptr<juce::Component>& overlay, bool show);
    void refreshView (juce::Component* overlay);
    void discardReadoutsHeldFor (int module);
    int loadedReferenceTracks() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlanzwerkEditor)
};
