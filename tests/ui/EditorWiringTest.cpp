/*
 * Presses each button that opens, closes or switches something in the real editor and waits on the
 * message loop until the expected effect appears. It checks that the overlay, parameter or panel
 * changes, that each file dialog opens inside the editor and closes on cancel, and that these
 * dialogs use German texts only. It also checks that opening and cancelling a dialog leaves the
 * process's working directory and environment variables as they were. The fixture helpers turn
 * overlay visibility into a short comma-joined string and find the visible dialog among the
 * editor's children, so each step can be written as one pump-until condition.
 */
#include "helpers/MessagePump.h"
#include "processor/GermanText.h"
#include "assistant/ModuleTable.h"
#include "ui/EditorHarness.h"
#include "ui/overlays/AssistantOverlay.h"
#include "ui/overlays/BridgeOverlay.h"
#include "ui/overlays/CurveOverlay.h"
#include "ui/overlays/ReferenceOverlay.h"
#include "ui/panels/BalancePanel.h"
#include "ui/panels/MatchPanel.h"
#include "ui/widgets/ChainStripGeometry.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

// The process environment from POSIX, read directly so the test sees every variable, not just
// those a library caches.
extern char** environ;

// Every button that opens or switches something, pressed in the real editor: a panel's own test
// sets its own callbacks and cannot see that the editor never connected them.
namespace
{
    // Adds lookup, press and wait helpers on top of the editor fixture. All of them work on the
    // fixture's single editor and processor.
    struct EditorWiring : ::testing::Test, ui_test::EditorFixture
    {
        // Casts an editor-owned overlay to its concrete type and records a failure when the type
        // does not match.
        template <typename Type>
        Type& child (std::unique_ptr<juce::Component>& slot)
        {
            auto* typed = dynamic_cast<Type*> (slot.get());
            EXPECT_NE (typed, nullptr);
            return *typed;
        }

        // Same cast for the panel the editor holds at a module's index.
        template <typename Type>
        Type& panel (int module)
        {
            auto* typed = dynamic_cast<Type*> (editor().panels[(size_t) module].get());
            EXPECT_NE (typed, nullptr);
            return *typed;
        }

        /** Clicks as the button's own click message does (disabled buttons do nothing), then runs
            the message loop until the expected result shows. */
        ::testing::AssertionResult press (juce::Button& button, const std::function<bool()>& until)
        {
            // triggerClick posts the click as a message, the way a real click arrives. Nothing has
            // happened yet when it returns, which is why the pump follows.
            button.triggerClick();

            if (pumpMessagesUntil (until))
                return ::testing::AssertionSuccess();

            // Naming the button's text in the failure shows which wire is missing without a
            // debugger.
            return ::testing::AssertionFailure() << "nothing happened on \"" << button.getButtonText() << "\"";
        }

        // Lists the visible overlays in a fixed order, joined with commas. It returns an empty
        // string when none is visible, so one string comparison covers every overlay at once.
        juce::String visibleOverlays()
        {
            auto& e = editor();
            const std::pair<juce::Component*, const char*> overlays[] = { { e.assistantOverlay.get(), "assistant" },
                                                                          { e.bridgeOverlay.get(), "bridge" },
                                                                          { e.referenceOverlay.get(), "reference" },
                                                                          { e.curveOverlay.get(), "curves" } };
            juce::StringArray shown;
            for (const auto& [overlay, name] : overlays)
                if (overlay != nullptr && overlay->isVisible())
                    shown.add (name);
            return shown.joinIntoString (",");
        }

        std::function<bool()> shows (const char* overlays)
        {
            // Compares the whole list, so the predicate fails if the expected overlay opens while
            // another stays open.
            return [this, expected = juce::String (overlays)] { return visibleOverlays() == expected; };
        }

        /** The dialog box shown in the editor; a closed one stays hidden until its chooser goes. */
        ui::FileDialog* openDialog()
        {
            // Only the editor's direct children are searched, and only a visible box counts, so a
            // hidden box that has not been removed yet reads as closed.
            for (auto* c : editor().getChildren())
                if (auto* box = dynamic_cast<ui::FileDialog*> (c); box != nullptr && box->isVisible())
                    return box;
            return nullptr;
        }

        // Reads a switch parameter as on when its raw value is above 0.5, the midpoint between the
        // two states.
        bool on (const char* id) { return processor.apvts.getRawParameterValue (id)->load() > 0.5f; }
    };

    /** The first component of the type below root whose text is the given one. */
    template <typename Type, typename TextOf>
    Type* findWithText (juce::Component& root, const juce::String& text, TextOf textOf)
    {
        // Depth-first and in child order: a parent's own children are checked before deeper ones
        // only when they appear earlier, and the first match wins.
        for (auto* c : root.getChildren())
        {
            if (auto* typed = dynamic_cast<Type*> (c); typed != nullptr && textOf (*typed) == text)
                return typed;

            if (auto* found = findWithText<Type> (*c, text, textOf))
                return found;
        }

        return nullptr;
    }

    juce::Button* findButton (juce::Component& root, const juce::String& text)
    {
        return findWithText<juce::Button> (root, text, [] (juce::Button& b) { return b.getButtonText(); });
    }

    std::set<std::string> environment()
    {
        std::set<std::string> entries;
        // Copies every variable into a set, so two snapshots compare independently of their order.
        for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry)
            entries.insert (*entry);
        return entries;
    }

} // namespace

TEST_F (EditorWiring, EveryButtonThatOpensOrSwitchesSomethingReachesItsTarget)
{
    auto& e = editor();
    // All four overlays are cast up front, so a missing or mistyped overlay fails before any
    // button is pressed.
    auto& assistant = child<AssistantOverlay> (e.assistantOverlay);
    auto& bridge = child<BridgeOverlay> (e.bridgeOverlay);
    auto& reference = child<ReferenceOverlay> (e.referenceOverlay);
    auto& curves = child<CurveOverlay> (e.curveOverlay);

    // The header's buttons and each overlay's own way back.
    EXPECT_TRUE (press (e.assistantButton, shows ("assistant")));
    EXPECT_TRUE (press (assistant.closeButton, shows ("")));
    EXPECT_TRUE (press (e.bridgeButton, shows ("bridge")));
    EXPECT_TRUE (press (bridge.closeButton, shows ("")));
    EXPECT_TRUE (press (e.referenceButton, shows ("reference")));
    EXPECT_TRUE (press (reference.closeButton, shows ("")));

    // "Eigene Zielkurven …" in the assistant and in the Tonbalance panel lead to the curve overlay.
    EXPECT_TRUE (press (e.assistantButton, shows ("assistant")));
    EXPECT_TRUE (press (assistant.curvesButton, shows ("curves")));
    EXPECT_TRUE (press (curves.closeButton, shows ("")));

    // The panel is shown before its button is pressed, because a hidden panel's button would not
    // be the one a user could reach.
    e.selectModule (Modules::bal);
    auto& balance = panel<BalancePanel> (Modules::bal);
    ASSERT_TRUE (balance.isVisible());
    EXPECT_TRUE (press (balance.curvesButton, shows ("curves")));
    const auto image = ui_test::renderAndSave (e, "curve-overlay-from-balance-panel");
    // The point lies where the panel's controls are, so an orange pixel there proves the curve
    // overlay is drawn on top of the panel.
    const auto learn = image.getPixelAt (130, 581); // the overlay's orange learn button, over the panel's controls
    EXPECT_TRUE (learn.getRed() > 200 && learn.getBlue() < 120) << learn.toDisplayString (true);
    EXPECT_TRUE (press (curves.closeButton, shows ("")));

    // The listening buttons: Referenz without a song opens the player.
    EXPECT_TRUE (press (e.listenButtons[1], [this] { return on ("compare"); }));
    EXPECT_TRUE (press (e.listenButtons[0], [this] { return ! on ("compare") && ! on ("ref_listen"); }));
    EXPECT_TRUE (press (e.listenButtons[2], [this] { return on ("ref_listen") && visibleOverlays() == "reference"; }));
    EXPECT_TRUE (press (reference.closeButton, shows ("")));
    EXPECT_TRUE (press (e.listenButtons[0], [this] { return ! on ("ref_listen"); }));

    // The chain strip switches the panel shown.
    for (int slot : { 8, 1, 4 })
    {
        // Slots follow the processor's chain order, so the module shown by a slot is looked up
        // rather than assumed to equal the slot index.
        const auto module = processor.getOrder()[(size_t) slot];
        // The geometry takes the strip's actual size, so the click hits the right slot at whatever
        // size the strip has.
        const ui::chain::StripGeometry geometry { (float) e.chainStrip.getWidth(), (float) e.chainStrip.getHeight() };
        ui_test::click (e.chainStrip, geometry.slotBounds (slot).getCentre().translated (20.0f, 0.0f));
        EXPECT_TRUE (e.panels[(size_t) module]->isVisible()) << "slot " << slot;
    }

    // The three file and folder dialogs open inside the editor.
    struct Dialog { const char* name; std::function<juce::Button&()> button; std::function<void()> before; };
    // Each entry brings its button's owner on screen first, then names the button that opens the
    // dialog. The button is looked up through a function so it is fetched after that setup.
    const Dialog dialogs[] = {
        { "Match", [this]() -> juce::Button& { return panel<MatchPanel> (Modules::match).loadButton; },
          [this] { editor().selectModule (Modules::match); } },
        { "Referenz", [&reference]() -> juce::Button& { return reference.loadButton; }, [this] { editor().showReferenceOverlay (true); } },
        { "Zielkurven", [&curves]() -> juce::Button& { return curves.learnButton; }, [this] { editor().showCurveOverlay (true); } },
    };

    for (const auto& dialog : dialogs)
    {
        dialog.before();
        EXPECT_TRUE (press (dialog.button(), [this] { return openDialog() != nullptr; })) << dialog.name;

        if (auto* box = openDialog())
        {
            // The dialog must fit inside the editor's bounds, or parts of it would be cut off in a
            // small plugin window.
            EXPECT_TRUE (e.getLocalBounds().contains (box->getBounds())) << dialog.name;
            auto* cancel = findButton (*box, "Abbrechen");
            ASSERT_NE (cancel, nullptr) << dialog.name;
            EXPECT_TRUE (press (*cancel, [this] { return openDialog() == nullptr; })) << dialog.name;
        }
    }
}

// Opening a dialog must not change process-wide state, because a plugin shares that state with its
// host and with other plugins.
TEST_F (EditorWiring, DialogsSpeakGermanAndLeaveTheWorkingDirectoryAndEnvironmentAlone)
{
    auto& e = editor();
    auto& reference = child<ReferenceOverlay> (e.referenceOverlay);
    auto& curves = child<CurveOverlay> (e.curveOverlay);

    const auto workingDirectory = juce::File::getCurrentWorkingDirectory();
    const auto variables = environment();

    struct Dialog { const char* name; std::function<void()> open; };
    const Dialog dialogs[] = {
        { "match-reference-dialog", [this] { editor().selectModule (Modules::match); panel<MatchPanel> (Modules::match).loadButton.triggerClick(); } },
        { "reference-player-dialog", [this, &reference] { editor().showReferenceOverlay (true); reference.loadButton.triggerClick(); } },
        { "target-curve-folder-dialog", [this, &curves] { editor().showCurveOverlay (true); curves.learnButton.triggerClick(); } },
    };

    for (const auto& dialog : dialogs)
    {
        dialog.open();
        // ASSERT stops here, because the lines below dereference the dialog.
        ASSERT_TRUE (pumpMessagesUntil ([this] { return openDialog() != nullptr; })) << dialog.name;
        auto& box = *openDialog();

        // The dialog's own texts.
        auto* open = findButton (box, utf8 ("\xc3\x96" "ffnen"));
        auto* cancel = findButton (box, "Abbrechen");
        EXPECT_NE (open, nullptr) << dialog.name;
        ASSERT_NE (cancel, nullptr) << dialog.name;
        EXPECT_NE (findButton (box, "Nach oben"), nullptr) << dialog.name;
        EXPECT_NE (findButton (box, utf8 ("Pers\xc3\xb6nlicher Ordner")), nullptr) << dialog.name;
        // The English defaults must be absent, so no label was left untranslated.
        EXPECT_EQ (findButton (box, "Open"), nullptr) << dialog.name;
        EXPECT_EQ (findButton (box, "Cancel"), nullptr) << dialog.name;

        // Drawn with its folder listed: the listing arrives as a message once the scan is done.
        EXPECT_TRUE (pumpMessagesUntil ([&box] { return ui_test::hasListedItsFolder (box); })) << dialog.name;
        // Runs what is still queued, so the saved image shows the finished listing and no later
        // message changes it.
        EXPECT_TRUE (pumpMessagesPostedSoFar()) << dialog.name;
        ui_test::renderAndSave (e, dialog.name);

        EXPECT_TRUE (press (*cancel, [this] { return openDialog() == nullptr; })) << dialog.name;
        EXPECT_TRUE (pumpMessagesPostedSoFar()) << dialog.name;
        // Checks after the dialog has closed, so any change made while browsing and not undone on
        // close is caught.
        EXPECT_EQ (juce::File::getCurrentWorkingDirectory(), workingDirectory) << dialog.name;
        EXPECT_TRUE (environment() == variables) << dialog.name;
    }

    // Cancelled: nothing was loaded or started.
    EXPECT_FALSE (processor.referenceLoading.load());
    EXPECT_FALSE (processor.targetBuilder.isThreadRunning());
}
