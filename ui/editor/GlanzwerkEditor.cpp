/*
 * Builds the editor window and places every control on content, a single 1100 × 760 canvas that
 * resized scales as a whole. Header buttons either write parameters, or open one of the four
 * overlays through showOverlay, which keeps at most one of them visible. One panel is created per
 * module; selectModule shows only the chosen one and records it in the processor feeds.
 * Construction order matters: children are built, the overlays exist before watchCoveredViews
 * collects them, and the timer starts last. The destructor reverses the parts that depend on live
 * members.
 */
#include "ui/editor/GlanzwerkEditor.h"
#include "processor/GermanText.h"

#include "processor/GlanzwerkProcessor.h" // the editor is created here: the one ui file that sees the whole processor
#include "ui/editor/CanvasScale.h"
#include "ui/editor/EditorLayout.h"
#include "ui/overlays/AssistantOverlay.h"
#include "ui/overlays/BridgeOverlay.h"
#include "ui/overlays/CurveOverlay.h"
#include "ui/overlays/ReferenceOverlay.h"
#include "ui/panels/BalancePanel.h"
#include "ui/panels/ModulePanels.h"
#include "ui/widgets/Palette.h"

namespace
{
    namespace texts
    {
        const char* const website = "https://brannvik.audio";
        const char* const websiteShown = "brannvik.audio";
        const char* const websiteTitle = "Brannvik Audio Website";
        const char* const analyser = "ANALYZER";
        // Entry 0 is empty; the loop below starts at index 1, so the first analyser segment gets
        // no tooltip.
        const char* const analyserTips[] = { "", "Spektrum vor dem gezeigten Modul", "Spektrum nach dem gezeigten Modul",
                                             "Vorher grau, nachher blau" };
        // The order of these labels gives the mode index passed to setListenMode.
        const char* const listen[] = { "Master", "Original", "Referenz" };
        const char* const listenTips[] = { "Den bearbeiteten Master hören", "Das unbearbeitete Signal hören (A/B-Vergleich)",
                                           "Den Referenzsong hören (Referenz-Player oder Sidechain)" };
        const char* const referencePlayer = "Referenz-Player";
        const char* const referenceTip = "Referenzsongs laden und mit dem Master vergleichen (auch über Sidechain)";
        const char* const levelMatch = "pegelgleich";
        const char* const levelMatchTip = "Original und Referenz auf die Lautheit des Masters bringen – damit »lauter« nicht als »besser« täuscht";
        const char* const assistant = "Mastering-Assistent";
        const char* const assistantTip = "Hört deinem Song zu und stellt alle Module passend ein";
        const char* const bridge = "KI-Brücke";
        const char* const bridgeTip = "Mastering mit Claude oder einem lokalen LLM (MCP): Messwerte teilen, Vorschläge bestätigen";
    } // namespace texts

    void setUpButton (juce::TextButton& button, const char* text, const char* tooltip)
    {
        button.setButtonText (utf8 (text));
        button.setTooltip (utf8 (tooltip));
    }
} // namespace

// The processor's editor is made here, on the editor's floor, so that the processor never includes it.
juce::AudioProcessorEditor* GlanzwerkProcessor::createEditor()
{
    // The host side takes ownership of the returned editor.
    return new GlanzwerkEditor (*this);
}

GlanzwerkEditor::GlanzwerkEditor (GlanzwerkProcessor& p)
    : juce::AudioProcessorEditor (p), faces (p), analyserData (faces), chainStrip (faces), meterPanel (faces)
{
    // Set before any child is added, so children pick it up from their parent. It is cleared again
    // in the destructor.
    setLookAndFeel (&lookAndFeel);
    addAndMakeVisible (content);

    websiteLink.setURL (juce::URL (texts::website));
    websiteLink.setTooltip (texts::websiteShown);
    websiteLink.setTitle (texts::websiteTitle);
    content.addAndMakeVisible (websiteLink);

    analyserLabel.setText (texts::analyser, juce::dontSendNotification);
    analyserLabel.setJustificationType (juce::Justification::centredRight);
    content.addAndMakeVisible (analyserLabel);

    // The selector exists only when the "analyzer" parameter does; resized and the timer handle it
    // being null. Tooltips go to segments 1 to 3 at most, staying inside the four analyserTips
    // entries.
    if (auto* analyser = faces.apvts.getParameter ("analyzer"))
    {
        analyserSelector = std::make_unique<ui::Segmented> (*analyser, juce::StringArray());

        for (size_t i = 1; i < analyserSelector->buttons.size() && i < 4; ++i)
            analyserSelector->buttons[i]->setTooltip (utf8 (texts::analyserTips[i]));

        content.addAndMakeVisible (*analyserSelector);
    }

    for (int i = 0; i < 3; ++i)
    {
        auto& button = listenButtons[(size_t) i];
        setUpButton (button, texts::listen[i], texts::listenTips[i]);
        // Joined edges make the three buttons draw as one segmented row: open on the right, open
        // on both sides, open on the left.
        button.setConnectedEdges (i == 0 ? juce::Button::ConnectedOnRight
                                  : i == 1 ? juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight
                                           : juce::Button::ConnectedOnLeft);
        button.onClick = [this, i] { setListenMode (i); };
        content.addAndMakeVisible (button);
    }

    listenButtons[2].setColour (juce::TextButton::buttonOnColourId, ui::colours::warning);

    setUpButton (referenceButton, texts::referencePlayer, texts::referenceTip);
    referenceButton.onClick = [this] { showReferenceOverlay (true); };
    content.addAndMakeVisible (referenceButton);

    setUpButton (levelMatchButton, texts::levelMatch, texts::levelMatchTip);
    // When match_level exists, the attachment keeps the toggle and the parameter in step.
    // Otherwise the toggle changes only the button itself.
    levelMatchButton.setClickingTogglesState (true);

    if (faces.apvts.getParameter ("match_level") != nullptr)
        levelMatchAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (faces.apvts, "match_level",
                                                                                                        levelMatchButton);
    content.addAndMakeVisible (levelMatchButton);

    setUpButton (assistantButton, texts::assistant, texts::assistantTip);
    assistantButton.setColour (juce::TextButton::buttonColourId, ui::colours::warning);
    assistantButton.setColour (juce::TextButton::textColourOffId, ui::colours::white);
    assistantButton.onClick = [this] { showAssistantOverlay (true); };
    content.addAndMakeVisible (assistantButton);

    setUpButton (bridgeButton, texts::bridge, texts::bridgeTip);
    bridgeButton.onClick = [this] { showBridgeOverlay (true); };
    content.addAndMakeVisible (bridgeButton);

    content.addAndMakeVisible (chainStrip);
    content.addAndMakeVisible (meterPanel);
    chainStrip.onSelect = [this] (int module) { selectModule (module); };

    // createModulePanel may leave a slot empty. Panels are added hidden, and selectModule later
    // shows exactly one.
    for (int module = 0; module < (int) panels.size(); ++module)
        panels[(size_t) module] = createModulePanel (module, faces, analyserData);

    for (auto& panel : panels)
        if (panel != nullptr)
            content.addChildComponent (*panel);

    // The curves link is wired only if the bal slot really holds a BalancePanel.
    if (auto* balance = dynamic_cast<BalancePanel*> (panels[(size_t) Modules::bal].get()))
        balance->onOpenCurves = [this] { showCurveOverlay (true); };

    buildAssistantAndBridgeOverlays();

    auto curves = std::make_unique<CurveOverlay> (faces);
    curves->onClose = [this] { showCurveOverlay (false); };
    curveOverlay = std::move (curves);

    auto reference = std::make_unique<ReferenceOverlay> (faces);
    reference->onClose = [this] { showReferenceOverlay (false); };
    referenceOverlay = std::move (reference);

    // Overlays are added after the panels, so they sit above them in z-order. They start hidden.
    for (auto* overlay : { assistantOverlay.get(), bridgeOverlay.get(), referenceOverlay.get(), curveOverlay.get() })
        if (overlay != nullptr)
            content.addChildComponent (*overlay);

    // Children built before they had a parent pick up the fonts and colours now.
    content.sendLookAndFeelChange();

    setResizable (true, true);
    // The limits are 0.75× and 2× the canvas, and the fixed ratio 1100/760 matches it, so hosts
    // that honour the constrainer never distort the scale.
    setResizeLimits (825, 570, 2200, 1520);

    if (auto* sizeLimits = getConstrainer())
        sizeLimits->setFixedAspectRatio ((double) ui::canvas::width / (double) ui::canvas::height);

    // setSize triggers resized, which lays out the children and applies the first transform.
    setSize (ui::canvas::width, ui::canvas::height);

    // Restores the module stored in the processor, so reopening the editor keeps the previous
    // selection.
    selectModule (faces.feeds.selectedModule.load());
    // Must follow the creation of all overlays and panels, since CoveredViews only takes the
    // pointers it gets now.
    watchCoveredViews();
    startTimer (33);
}

GlanzwerkEditor::~GlanzwerkEditor()
{
    // Stopped first, so no tick can reach members that are being torn down.
    stopTimer();
    // Reset here, in the body, before any member is destroyed, so it removes its listeners while
    // the overlays are still alive.
    coveredViews.reset();
    setLookAndFeel (nullptr);
}

void GlanzwerkEditor::resized()
{
    // content always keeps the canvas size, and only its transform changes. For example, a 1650 ×
    // 1140 window gives scale 1.5. A host that ignores the ratio at 825 × 600 gives min(0.75,
    // 0.789) = 0.75.
    content.setBounds (0, 0, ui::canvas::width, ui::canvas::height);

    const float scale = ui::canvas::scaleForWindow (getWidth(), getHeight());
    content.setTransform (scale > 0.0f ? juce::AffineTransform::scale (scale) : juce::AffineTransform());

    namespace layout = ui::layout;
    websiteLink.setBounds (layout::websiteLink);
    assistantButton.setBounds (layout::assistantButton);
    bridgeButton.setBounds (layout::bridgeButton);
    referenceButton.setBounds (layout::referenceButton);
    analyserLabel.setBounds (layout::analyserLabel);

    if (analyserSelector != nullptr)
        analyserSelector->setBounds (layout::analyserSelector);

    for (int i = 0; i < 3; ++i)
        listenButtons[(size_t) i].setBounds (layout::listenButton (i));

    levelMatchButton.setBounds (layout::levelMatchButton);
    chainStrip.setBounds (layout::chainStrip);
    meterPanel.setBounds (layout::meterPanel);

    for (auto& panel : panels)
        if (panel != nullptr)
            panel->setBounds (layout::modulePanel);

    for (auto* overlay : { assistantOverlay.get(), bridgeOverlay.get(), referenceOverlay.get(), curveOverlay.get() })
        if (overlay != nullptr)
            overlay->setBounds (layout::overlay);
}

void GlanzwerkEditor::selectModule (int module)
{
    // Clamps a stored or passed index into 0–8, so for example 12 selects module 8 and −1 selects
    // 0.
    module = juce::jlimit (0, 8, module);
    selectedPanel = module;
    faces.feeds.selectedModule.store (module);
    // Clears readouts that piled up while this module's panel was hidden.
    discardReadoutsHeldFor (module);

    for (size_t i = 0; i < panels.size(); ++i)
        if (panels[i] != nullptr)
            panels[i]->setVisible ((int) i == module);

    chainStrip.setSelected (module);
}

// The covered views are the chain strip, the meter panel and every built panel. Each overlay's
// opaque area comes from the card rectangle its own type exposes, and null overlays are dropped by
// CoveredViews.
void GlanzwerkEditor::watchCoveredViews()
{
    std::vector<juce::Component*> views { &chainStrip, &meterPanel };

    for (auto& panel : panels)
        if (panel != nullptr)
            views.push_back (panel.get());

    const auto opaqueArea = [] (juce::Component& overlay)
    {
        // Every card is a rounded rectangle of corner 16 in solid colours.
        constexpr float corner = 16.0f;

        if (auto* assistant = dynamic_cast<AssistantOverlay*> (&overlay))
            return CoveredViews::opaqueInside (assistant->card, corner);
        if (auto* bridge = dynamic_cast<BridgeOverlay*> (&overlay))
            return CoveredViews::opaqueInside (bridge->panelArea, corner);
        if (auto* reference = dynamic_cast<ReferenceOverlay*> (&overlay))
            return CoveredViews::opaqueInside (reference->cardBounds, corner);
        if (auto* curves = dynamic_cast<CurveOverlay*> (&overlay))
            return CoveredViews::opaqueInside (curves->cardBounds, corner);

        // An overlay of any other type reports an empty area and so hides nothing.
        return juce::Rectangle<int>();
    };

    std::vector<juce::Component*> overlays { assistantOverlay.get(), bridgeOverlay.get(), referenceOverlay.get(), curveOverlay.get() };
    coveredViews = std::make_unique<CoveredViews> (views, overlays, opaqueArea);
}

void GlanzwerkEditor::buildAssistantAndBridgeOverlays()
{
    auto assistant = std::make_unique<AssistantOverlay> (faces);
    assistant->onClose = [this] { showAssistantOverlay (false); };
    // Opening the curves from the assistant goes through showOverlay, which hides the assistant
    // overlay in the process.
    assistant->onOpenCurves = [this] { showCurveOverlay (true); };
    assistantOverlay = std::move (assistant);

    auto bridge = std::make_unique<BridgeOverlay> (faces);
    bridge->onClose = [this] { showBridgeOverlay (false); };
    bridgeOverlay = std::move (bridge);
}
