// The editor's 33 ms clock and what the header's controls do.

#include "ui/editor/GlanzwerkEditor.h"

#include "bridge/plugin/AiBridge.h"
#include "processor/AssistantControl.h"
#include "processor/BridgeSwitchControl.h"
#include "processor/MeterReadings.h"
#include "reference/ReferencePlayer.h"
#include "ui/editor/HeaderTexts.h"
#include "ui/overlays/AssistantOverlay.h"
#include "ui/overlays/BridgeOverlay.h"
#include "ui/overlays/CurveOverlay.h"
#include "ui/overlays/ReferenceOverlay.h"
#include "ui/panels/ModulePanel.h"
#include "ui/widgets/Painters.h"

namespace
{
    // A missing parameter reads as 0, so the caller treats it as off.
    float valueOf (const std::atomic<float>* value) { return value != nullptr ? value->load() : 0.0f; }

    // getRawParameterValue yields the value in the parameter's own range, not its normalised 0–1
    // value.
    float rawParameterValue (const ProcessorFaces& faces, const char* id) { return valueOf (faces.apvts.getRawParameterValue (id)); }
} // namespace

// Called every 33 ms once the constructor starts the timer. It polls the processor-side atomics,
// updates header button texts and colours, and refreshes only the views that are visible.
void GlanzwerkEditor::timerCallback()
{
    const int shownMode = ui::header::shownListenMode (valueOf (referenceListenValue) > 0.5f, valueOf (compareValue) > 0.5f);

    // dontSendNotification keeps the toggle update from firing onClick, which would call
    // setListenMode and write the parameters back.
    for (int i = 0; i < 3; ++i)
        listenButtons[(size_t) i].setToggleState (i == shownMode, juce::dontSendNotification);

    ui::setTextIfChanged (referenceButton, ui::header::referenceButtonText (loadedReferenceTracks()));

    if (referenceOverlay != nullptr && referenceOverlay->isVisible())
        refreshView (referenceOverlay.get());

    if (curveOverlay != nullptr && curveOverlay->isVisible())
        refreshView (curveOverlay.get());

    auto* bridge = faces.bridgeSwitch.bridgeInstance();
    // bridgeInstance may return null, in which case the button shows zero pending proposals and
    // the bridge as off.
    const int pending = bridge != nullptr ? bridge->pendingProposalCount() : 0;
    const bool bridgeOn = bridge != nullptr && bridge->enabled.load();
    const auto look = ui::header::bridgeButtonLook (pending, bridgeOn);
    ui::setTextIfChanged (bridgeButton, look.text);
    ui::setColourIfChanged (bridgeButton, juce::TextButton::buttonColourId, look.fill);
    ui::setColourIfChanged (bridgeButton, juce::TextButton::textColourOffId, look.textColour);

    const bool bridgeShown = bridgeOverlay != nullptr && bridgeOverlay->isVisible();

    // This compares against the previous tick's count, so it must run before lastPendingCount is
    // overwritten below.
    if (ui::header::shouldOpenBridgeOverlay (pending, bridgeShown, lastPendingCount))
        showBridgeOverlay (true);

    lastPendingCount = pending;

    // Visibility is checked again here, because showBridgeOverlay may have just opened the overlay
    // in this tick.
    if (bridgeOverlay != nullptr && bridgeOverlay->isVisible())
        refreshView (bridgeOverlay.get());

    analyserData.update();
    chainStrip.repaintIfChanged();
    meterPanel.tick();

    // The selected slot may hold no panel; refreshView is then skipped.
    if (auto& panel = panels[(size_t) selectedPanel]; panel != nullptr)
        refreshView (panel.get());

    if (assistantOverlay != nullptr && assistantOverlay->isVisible())
        refreshView (assistantOverlay.get());

    ui::setTextIfChanged (assistantButton, ui::header::assistantButtonText (faces.assistant.assistantState.load(), faces.assistant.assistantProgress.load()));
    tooltips.letGoWhenOutside();
}

// Does nothing when the parameter is missing or already on that side of 0.5. Repeated clicks on
// the same listen button therefore send the host no change. The begin/end pair makes the host
// record the write as one user gesture.
void GlanzwerkEditor::setBoolParameter (const juce::String& id, bool on)
{
    auto* parameter = faces.apvts.getParameter (id);

    if (parameter == nullptr || (parameter->getValue() > 0.5f) == on)
        return;

    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (on ? 1.0f : 0.0f);
    parameter->endChangeGesture();
}

// Mode 0 clears both flags, 1 sets compare, and 2 sets ref_listen. Choosing 2 while ref_source is
// 0 and no track is loaded also opens the reference overlay, and ref_listen is still switched on.
void GlanzwerkEditor::setListenMode (int mode)
{
    if (mode == 2 && (int) rawParameterValue (faces, "ref_source") == 0 && loadedReferenceTracks() <= 0)
        showReferenceOverlay (true);

    setBoolParameter ("compare", mode == 1);
    setBoolParameter ("ref_listen", mode == 2);
}

void GlanzwerkEditor::showAssistantOverlay (bool show) { showOverlay (assistantOverlay, show); }
void GlanzwerkEditor::showBridgeOverlay (bool show) { showOverlay (bridgeOverlay, show); }
void GlanzwerkEditor::showReferenceOverlay (bool show) { showOverlay (referenceOverlay, show); }
void GlanzwerkEditor::showCurveOverlay (bool show) { showOverlay (curveOverlay, show); }

// The requested overlay is shown first, and the others are hidden only when showing. Hiding one
// therefore leaves the rest as they are.
void GlanzwerkEditor::showOverlay (std::unique_ptr<juce::Component>& overlay, bool show)
{
    // An overlay whose view is not built yet stays hidden behind its button.
    if (overlay == nullptr)
        return;

    overlay->setVisible (show);

    if (! show)
        return;

    for (auto* other : { &assistantOverlay, &bridgeOverlay, &referenceOverlay, &curveOverlay })
        if (other != &overlay && *other != nullptr)
            (*other)->setVisible (false);

    // Raised without taking keyboard focus. It is refreshed at once so it does not show stale
    // content until the next tick.
    overlay->toFront (false);
    refreshView (overlay.get());
}

// A null pointer or any other component type matches no branch.
void GlanzwerkEditor::refreshView (juce::Component* view)
{
    // Each view brings its own refresh; a slot whose view is not built yet has nothing to update.
    if (auto* panel = dynamic_cast<ModulePanel*> (view))
        panel->refresh();
    else if (auto* assistant = dynamic_cast<AssistantOverlay*> (view))
        assistant->refresh();
    else if (auto* bridge = dynamic_cast<BridgeOverlay*> (view))
        bridge->refresh();
    else if (auto* curves = dynamic_cast<CurveOverlay*> (view))
        curves->refresh();
    else if (auto* reference = dynamic_cast<ReferenceOverlay*> (view))
        reference->refresh();
}

void GlanzwerkEditor::discardReadoutsHeldFor (int module)
{
    // Gain readouts pile up (deepest reduction, largest gain) until a reader takes them; a panel
    // that was hidden must start from what is published from now on, not from one old spike.
    switch (module)
    {
        // exchange(0) empties the held value, so the next reading is only what the processor
        // publishes afterwards.
        case Modules::max: faces.meters.maximizerGainReductionDb.exchange (0.0f); break;
        case Modules::bass: faces.meters.bassFocusDeviationDb.exchange (0.0f); break;
        case Modules::dyn: for (auto& r : faces.meters.dynamicsGainReductionDb) r.exchange (0.0f); break;
        case Modules::imp: for (auto& r : faces.meters.impactGainDb) r.exchange (0.0f); break;
        default: break;
    }
}

int GlanzwerkEditor::loadedReferenceTracks() const
{
    return faces.referencePlayer.numTracks();
}
