/*
 * Exercises the AI bridge overlay through the editor fixture. Proposals are queued on the
 * processor's bridge, `tickAt` moves a fake clock and runs the editor tick, and `renderAndSave`
 * paints the overlay, which records the proposal it drew. Accept and reject only act once the
 * shown proposal has been painted and has stayed on screen for 600 ms of that clock. The tests
 * check this rule against decisions made one after another, a list that changes under the pointer,
 * a flood of newer proposals and reopening the overlay. Further tests cover the bridge switch's
 * state text, the confirmation switch, and the copy buttons with their expiring status line.
 */
#include "bridge/plugin/AiBridge.h"
#include "processor/GermanText.h"
#include "bridge/plugin/BridgeProgramLocation.h"
#include "bridge/plugin/RawClient.h"
#include "helpers/ForcedKillWatch.h"
#include "helpers/ScopedBridgeVariable.h"
#include "helpers/ScopedNoNewDescriptors.h"
#include "ui/EditorHarness.h"
#include "ui/editor/EditorLayout.h"
#include "ui/overlays/BridgeOverlay.h"
#include "ui/overlays/BridgeOverlayTexts.h"
#include "ui/widgets/Palette.h"

#include <gtest/gtest.h>

#include <cmath>

namespace bridgeLook = ui::bridge_overlay;

namespace
{

    struct BridgeOverlayTest : ::testing::Test, ui_test::EditorFixture
    {
        // The overlay's clock is replaced by a lambda that reads `now`, so time only moves when a
        // test calls `tickAt`. This makes the 600 ms arming testable to the millisecond, starting
        // from 1000.0.
        BridgeOverlayTest() { overlay.clock = [this] { return now; }; }

        // The reference form of `dynamic_cast` throws `std::bad_cast` if the editor's overlay is
        // some other component type, so a wrong type fails the fixture when it is built.
        BridgeOverlay& overlay = dynamic_cast<BridgeOverlay&> (*editor().bridgeOverlay);
        AiBridge& bridge = *processor.aiBridge;
        double now = 1000.0;

        /** Queues a proposal as a change request from the AI would. */
        int propose (const juce::String& client, int changes = 1)
        {
            // Change i goes from "0.0 dB" to "+(i+1).0 dB" with target (i+1). For example,
            // `changes` = 2 gives targets 1.0f and 2.0f. The returned id is read from the list's
            // back, which assumes `submitProposal` appends.
            Proposal p;
            p.client = client;
            p.reason = utf8 ("Mehr Luft in den Höhen, Bässe → etwas schlanker");

            for (int i = 0; i < changes; ++i)
                p.changes.push_back ({ "out_gain", "Ausgang", "0.0 dB", "+" + juce::String (i + 1) + ".0 dB", 0.0f, (float) (i + 1), false });

            bridge.submitProposal (p);
            return bridge.proposals.back().id;
        }

        int status (int id) const
        {
            for (const auto& p : bridge.proposals)
                if (p.id == id)
                    return p.status;

            // Returns -1 for an id that is no longer in the list; the flood test relies on this to
            // see that a proposal was dropped.
            return -1;
        }

        /** One editor tick at the given time. */
        void tickAt (double time)
        {
            // `now` is set before the tick so that the editor's timer and the overlay's clock both
            // see the new time.
            now = time;
            editor().timerCallback();
        }

        void paintOverlay (const juce::String& name) { ui_test::renderAndSave (overlay, name); }

        // "Usable" means enabled at full alpha. "Dimmed" means disabled at alpha 0.35, within
        // 0.005 to allow for float rounding.
        bool usable (const juce::Component& c) { return c.isEnabled() && c.getAlpha() == 1.0f; }
        bool dimmed (const juce::Component& c) { return ! c.isEnabled() && std::abs (c.getAlpha() - 0.35f) < 0.005f; }
    };
} // namespace

TEST_F (BridgeOverlayTest, CoversTheAreaBelowTheHeaderWithItsPanelCardsAndButtons)
{
    EXPECT_EQ (overlay.getBounds(), ui::layout::overlay);
    EXPECT_FALSE (overlay.isVisible()); // built hidden
    EXPECT_EQ (overlay.panelArea, juce::Rectangle<float> (120.0f, 28.0f, 860.0f, 600.0f));
    EXPECT_EQ (overlay.proposalCard, juce::Rectangle<float> (146.0f, 164.0f, 430.0f, 394.0f));
    EXPECT_EQ (overlay.connectCard, juce::Rectangle<float> (590.0f, 164.0f, 364.0f, 196.0f));
    EXPECT_EQ (overlay.logCard, juce::Rectangle<float> (590.0f, 374.0f, 364.0f, 184.0f));

    struct Case { juce::Button* button; juce::Rectangle<int> bounds; };
    const Case cases[] = {
        { &overlay.bridgeToggle, { 146, 100, 170, 30 } },      { &overlay.confirmToggle, { 326, 100, 230, 30 } },
        { &overlay.acceptButton, { 162, 512, 160, 32 } },      { &overlay.rejectButton, { 332, 512, 130, 32 } },
        { &overlay.desktopCopyButton, { 606, 248, 332, 30 } }, { &overlay.cliCopyButton, { 606, 284, 332, 30 } },
        { &overlay.closeButton, { 814, 576, 140, 32 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.button->getBounds(), c.bounds) << c.button->getButtonText();

    // Shown first so that the close button's handler has something to hide.
    editor().showBridgeOverlay (true);
    overlay.closeButton.onClick();
    EXPECT_FALSE (overlay.isVisible());
}

TEST_F (BridgeOverlayTest, AProposalIsDecidedOnlyOnceItWasPaintedAndShownFor600Milliseconds)
{
    // Numbering starts at 4, so the three proposals are #4, #5 and #6, as the heading and log
    // texts below expect.
    bridge.nextProposalId = 4;
    const int first = propose ("KI"), second = propose ("KI"), third = propose ("KI");

    // The editor's tick opens the overlay by itself: the proposal is now under the pointer.
    tickAt (1000.0);
    ASSERT_TRUE (overlay.isVisible());
    EXPECT_TRUE (overlay.acceptButton.isVisible());
    EXPECT_TRUE (dimmed (overlay.acceptButton));
    EXPECT_TRUE (dimmed (overlay.rejectButton));

    // Only the tick has run and nothing has been painted, so the paint-before-decide rule refuses
    // this even though the buttons exist.
    overlay.acceptShownProposal(); // not even painted yet
    EXPECT_EQ (status (first), Proposal::waiting);

    paintOverlay ("bridge-overlay-three-waiting-unarmed");
    EXPECT_EQ (overlay.paintedProposalId, first);
    EXPECT_EQ (bridgeLook::proposalHeading (*bridgeLook::firstWaitingProposal (overlay.proposals), bridgeLook::waitingCount (overlay.proposals)),
               "#4 von KI  (2 weitere warten)");

    // The card was painted at 1000, so 1599 is one millisecond short of 600 ms. Neither accept nor
    // reject may act yet.
    tickAt (1599.0);
    EXPECT_TRUE (dimmed (overlay.acceptButton));
    overlay.acceptShownProposal();
    overlay.rejectShownProposal();
    EXPECT_EQ (bridge.pendingProposalCount(), 3);

    tickAt (1600.0);
    EXPECT_TRUE (usable (overlay.acceptButton));
    EXPECT_TRUE (usable (overlay.rejectButton));
    const auto armed = ui_test::renderAndSave (overlay, "bridge-overlay-three-waiting");
    // The point (170, 528) lies inside the accept button's bounds (162, 512, 160, 32). It is
    // compared to the warning colour with a tolerance of 30.
    EXPECT_TRUE (ui_test::pixelNear (armed, 170, 528, ui::colours::warning, 30)); // "Übernehmen" in full colour

    overlay.acceptButton.onClick();
    EXPECT_EQ (status (first), Proposal::applied);
    // 1.0f is the first change's target, so the parameter now holds the accepted value.
    EXPECT_EQ (processor.apvts.getRawParameterValue ("out_gain")->load(), 1.0f);
    EXPECT_TRUE (bridge.log[0].endsWith (utf8 ("Du: Vorschlag #4 übernommen")));

    // The next proposal takes the place of the first: a second click right away does nothing.
    EXPECT_EQ (overlay.shownProposalId, second);
    // The card now shows #5, which has not been painted yet, so the buttons are dimmed again right
    // after the click.
    EXPECT_TRUE (dimmed (overlay.acceptButton));
    overlay.acceptButton.onClick();
    EXPECT_EQ (status (second), Proposal::waiting);

    paintOverlay ("bridge-overlay-next-waiting");
    // #5 was painted at 1600, so 2200 is the first tick at which it is armed.
    tickAt (2200.0);
    overlay.rejectButton.onClick();
    EXPECT_EQ (status (second), Proposal::rejected);
    EXPECT_TRUE (bridge.log[0].endsWith ("Du: Vorschlag #5 verworfen"));
    EXPECT_EQ (status (third), Proposal::waiting);

    // The last one decided, the buttons go.
    paintOverlay ("bridge-overlay-last-waiting");
    // #6 was painted at 2200 and arms at 2800. Once it is decided nothing waits, so both buttons
    // are hidden.
    tickAt (2800.0);
    overlay.acceptButton.onClick();
    EXPECT_EQ (status (third), Proposal::applied);
    EXPECT_FALSE (overlay.acceptButton.isVisible());
    EXPECT_FALSE (overlay.rejectButton.isVisible());
}

TEST_F (BridgeOverlayTest, AWaitingProposalShowsTheValueItWouldReplaceNowAndKeepsTheOneItReplacedOnceDecided)
{
    // Two proposals on the output gain, both made while it stood at 0 dB.
    juce::String error;
    // Both requests are made while out_gain stands at 0 dB. The bridge records each one's "from"
    // value as it is shown, not as it was when proposed.
    bridge.proposeChanges (juce::JSON::parse (R"({"aenderungen": [{"id": "out_gain", "wert": -3}]})"), "KI", error);
    bridge.proposeChanges (juce::JSON::parse (R"({"aenderungen": [{"id": "out_gain", "wert": 4}]})"), "KI", error);
    ASSERT_EQ (bridge.pendingProposalCount(), 2) << error;
    const int first = bridge.proposals[0].id, second = bridge.proposals[1].id;

    // `shownValues` reads the first row of the first waiting proposal as the card formats it.
    // `aiSees` asks the bridge for one proposal by id and reads its first change's "von" field,
    // which is what a client would get.
    const auto shownValues = [this] { return bridgeLook::changeRows (*bridgeLook::firstWaitingProposal (overlay.proposals))[0].values; };
    const auto aiSees = [this] (int id) { return bridge.getProposals (juce::JSON::parse ("{\"vorschlag\": " + juce::String (id) + "}"))
                                                     ["vorschlaege"][0]["aenderungen"][0]["von"].toString(); };

    tickAt (1000.0);
    paintOverlay ("bridge-overlay-from-first");
    tickAt (1600.0);
    overlay.acceptShownProposal();
    ASSERT_EQ (status (first), Proposal::applied);

    // The second now replaces the -3 dB the first set, on the card and for the AI alike.
    EXPECT_EQ (shownValues(), utf8 ("-3.0 dB  →  +4.0 dB"));
    EXPECT_EQ (aiSees (second), "-3.0 dB");
    paintOverlay ("bridge-overlay-from-after-first");

    // The user turns the knob meanwhile: the card follows at the next tick.
    processor.setParameterValue ("out_gain", -4.0f);
    tickAt (1700.0);
    EXPECT_EQ (shownValues(), utf8 ("-4.0 dB  →  +4.0 dB"));
    paintOverlay ("bridge-overlay-from-after-knob");

    // Decided, a proposal keeps the value it replaced then; the first one keeps its 0 dB.
    tickAt (2300.0);
    overlay.acceptShownProposal();
    ASSERT_EQ (status (second), Proposal::applied);
    // After a decision, moving the parameter no longer changes a proposal's recorded "from": #2
    // keeps -4 dB and #1 keeps 0 dB.
    processor.setParameterValue ("out_gain", 1.0f);
    EXPECT_EQ (aiSees (second), "-4.0 dB");
    EXPECT_EQ (aiSees (first), "0.0 dB");
}

TEST_F (BridgeOverlayTest, AProposalThatChangedUnderThePointerIsNeverDecidedUnseen)
{
    const int first = propose ("KI");
    editor().showBridgeOverlay (true);
    paintOverlay ("bridge-overlay-before-change");
    // The card was painted at the start time of 1000, so 1700 is past the 600 ms.
    tickAt (1700.0);
    ASSERT_TRUE (usable (overlay.acceptButton));

    // The AI's list moves on between two paints: the first proposal drops out of the live list
    // and another one takes its place at the next tick.
    bridge.proposals.erase (bridge.proposals.begin());
    const int replacement = propose ("KI");
    tickAt (1733.0);
    EXPECT_EQ (overlay.shownProposalId, replacement);
    // The shown id and the painted id now differ. Accepting requires them to match, which keeps an
    // unpainted card from being decided.
    EXPECT_EQ (overlay.paintedProposalId, first);

    overlay.acceptButton.onClick();
    tickAt (5000.0); // time alone does not make an unpainted proposal acceptable
    overlay.acceptButton.onClick();
    EXPECT_EQ (status (replacement), Proposal::waiting);

    // Painted, it waits its 600 ms on screen before a click decides it.
    paintOverlay ("bridge-overlay-after-change");
    // Painted at 5000, the replacement arms only at 5600, so the click at 5033 is ignored.
    tickAt (5033.0);
    overlay.acceptButton.onClick();
    EXPECT_EQ (status (replacement), Proposal::waiting);

    tickAt (5600.0);
    overlay.acceptButton.onClick();
    EXPECT_EQ (status (replacement), Proposal::applied);
}

TEST_F (BridgeOverlayTest, ThirtyNewerProposalsNeitherPushTheShownOneOutNorTakeItsClick)
{
    // One reason for all: the card's text alone cannot tell the user which proposal is shown.
    const auto proposeOutput = [this] (float decibels, const juce::String& text)
    {
        Proposal p;
        p.client = "KI";
        p.reason = "Etwas leiser, damit nichts verzerrt";
        p.changes.push_back ({ "out_gain", "Ausgang", "0.0 dB", text, 0.0f, decibels, false });
        // `submitProposal` returns a var whose "vorschlag" field holds the new id; this helper
        // uses that field rather than the list's back.
        return (int) bridge.submitProposal (p)["vorschlag"];
    };

    const int harmless = proposeOutput (-1.0f, "-1.0 dB");
    tickAt (1000.0);
    paintOverlay ("bridge-overlay-before-flood");
    tickAt (1600.0);
    ASSERT_TRUE (usable (overlay.acceptButton));

    std::vector<int> louder;

    // With the list capped at 30 entries, the 30 additions push out the oldest unshown proposal,
    // `louder[0]`, while the shown one stays. That leaves 1 + 29 entries.
    for (int i = 0; i < 30; ++i)
        louder.push_back (proposeOutput (6.0f, "+6.0 dB"));

    // The shown one stays, in the queue and for "vorschlag"; the oldest of the others went.
    ASSERT_EQ (bridge.proposals.size(), (size_t) 30);
    EXPECT_EQ (status (harmless), Proposal::waiting);
    EXPECT_EQ (status (louder.front()), -1);
    // The `DynamicObject` is handed to a `juce::var`, whose reference count then owns it, so no
    // delete is needed.
    auto* asked = new juce::DynamicObject();
    asked->setProperty ("vorschlag", harmless);
    EXPECT_EQ (bridge.getProposals (juce::var (asked))["vorschlaege"].size(), 1);

    tickAt (1633.0);
    paintOverlay ("bridge-overlay-after-flood");
    EXPECT_EQ (overlay.paintedProposalId, harmless);
    // The flood left the shown proposal and its card as they were, so the arming from the paint at
    // 1000 still holds.
    EXPECT_TRUE (usable (overlay.acceptButton)); // the card did not change, so it stays armed
    overlay.acceptButton.onClick();
    EXPECT_EQ (status (harmless), Proposal::applied);
    EXPECT_EQ (processor.apvts.getRawParameterValue ("out_gain")->load(), -1.0f);

    // The next one takes the card: a click within half a second of the change decides nothing,
    // however long the list had been on screen.
    const int next = louder[1];
    paintOverlay ("bridge-overlay-next-after-flood");
    EXPECT_EQ (overlay.paintedProposalId, next);

    // The card was painted at 1633, so every one of these times is under 600 ms later. No click
    // may decide it.
    for (const double time : { 1633.0, 1900.0, 2132.0 })
    {
        tickAt (time);
        EXPECT_TRUE (dimmed (overlay.acceptButton)) << time;
        overlay.acceptButton.onClick();
        overlay.rejectButton.onClick();
    }

    EXPECT_EQ (status (next), Proposal::waiting);
    EXPECT_EQ (processor.apvts.getRawParameterValue ("out_gain")->load(), -1.0f);

    // Once it has been on screen long enough, a click decides the card shown.
    tickAt (2233.0);
    EXPECT_TRUE (usable (overlay.acceptButton));
    overlay.rejectButton.onClick();
    EXPECT_EQ (status (next), Proposal::rejected);
    EXPECT_EQ (processor.apvts.getRawParameterValue ("out_gain")->load(), -1.0f);
    // 29 louder proposals, minus the one just rejected, leaves 28 waiting.
    EXPECT_EQ (bridge.pendingProposalCount(), 28);
}

TEST_F (BridgeOverlayTest, OpeningTheOverlayArmsItsButtonsAnew)
{
    const int id = propose ("KI");
    editor().showBridgeOverlay (true);
    paintOverlay ("bridge-overlay-reopened");
    tickAt (2000.0);
    ASSERT_TRUE (usable (overlay.acceptButton));

    // Hiding at 2000 and showing again at 2100 restarts the wait. That guards a click that opened
    // the overlay from landing on the accept button, which occupies the same spot.
    editor().showBridgeOverlay (false);
    tickAt (2100.0);
    editor().showBridgeOverlay (true); // e.g. the user clicks "KI-Brücke" where "Übernehmen" then lies
    EXPECT_TRUE (dimmed (overlay.acceptButton));
    overlay.acceptShownProposal();
    EXPECT_EQ (status (id), Proposal::waiting);

    // 2700 is 600 ms after the reopening at 2100.
    tickAt (2700.0);
    overlay.acceptShownProposal();
    EXPECT_EQ (status (id), Proposal::applied);
}

TEST_F (BridgeOverlayTest, ProposalCardWithManyLimitedChangesAndAnOrder)
{
    bridge.nextProposalId = 4;
    propose ("KI", 13);
    // The first change is marked limited, and the order swaps the last two module indices. These
    // exercise the limited marker and the order line on the card.
    bridge.proposals.back().changes[0].limited = true;
    bridge.proposals.back().order = { 0, 1, 2, 3, 4, 5, 6, 8, 7 };

    Proposal assistant;
    assistant.client = "KI";
    // An assistant-kind proposal is queued behind it, so the card for that kind is drawn once the
    // first is decided.
    assistant.kind = Proposal::assistantKind;
    assistant.reason = "Neu einstellen";
    bridge.submitProposal (assistant);

    for (int i = 0; i < 10; ++i)
        bridge.addLogEntry ("Eintrag " + juce::String (i + 1));

    editor().showBridgeOverlay (true);
    ui_test::renderAndSave (overlay, "bridge-overlay-many-changes");
    // Thirteen changes give ten rows plus one "more" row.
    EXPECT_EQ (bridgeLook::changeRows (bridge.proposals.front()).size(), 11u);
    EXPECT_EQ (overlay.paintedProposalId, 4);

    // Rejecting by writing the status field directly leaves the assistant proposal as the first
    // waiting one for the next tick.
    bridge.proposals.front().status = Proposal::rejected;
    tickAt (1000.0);
    ui_test::renderAndSave (overlay, "bridge-overlay-assistant-proposal");
}

TEST_F (BridgeOverlayTest, SwitchShowsTheRealStateAndSwitchingOffEndsTheServerThreadOnItsOwn)
{
    editor().showBridgeOverlay (true);
    EXPECT_EQ (overlay.bridgeToggle.getButtonText(), utf8 ("Brücke aus"));
    EXPECT_FALSE (overlay.bridgeToggle.getToggleState());
    ui_test::renderAndSave (overlay, "bridge-overlay-off");

    overlay.bridgeToggle.onClick();
    // The click only requests a change. The processor's timer performs it, and the text follows
    // the real state after the next editor tick.
    EXPECT_EQ (overlay.bridgeToggle.getButtonText(), utf8 ("Brücke aus")); // asked for, not running yet
    processor.timerCallback();
    tickAt (1000.0);
    EXPECT_TRUE (bridge.enabled.load());
    EXPECT_EQ (overlay.bridgeToggle.getButtonText(), utf8 ("Brücke aktiv"));
    EXPECT_TRUE (overlay.bridgeToggle.getToggleState());
    ui_test::renderAndSave (overlay, "bridge-overlay-on-idle");

    // Switching off with a client connected that never sends its line: the server thread sees the
    // stop within one wait slice and ends on its own; killed instead, it would take the host down.
    RawClient silent (bridge.port.load());
    ASSERT_TRUE (silent.isConnected());
    overlay.bridgeToggle.onClick();
    {
        // `ForcedKillWatch` counts forced thread kills inside this scope. Zero means the
        // processor's timer let the thread end by itself.
        const testing_support::ForcedKillWatch kills;
        processor.timerCallback();
        EXPECT_EQ (kills.kills(), 0);
    }
    EXPECT_FALSE (bridge.isThreadRunning());
    tickAt (1033.0);
    EXPECT_EQ (overlay.bridgeToggle.getButtonText(), utf8 ("Brücke aus"));

    // Switching on that fails says so instead of "Brücke aktiv".
    overlay.bridgeToggle.onClick();
    {
        // While this guard is in scope, the start attempt cannot get new descriptors, so switching
        // on fails and the switch shows its failure text.
        ScopedNoNewDescriptors noSockets;
        processor.timerCallback();
    }
    tickAt (1066.0);
    EXPECT_FALSE (bridge.enabled.load());
    EXPECT_EQ (overlay.bridgeToggle.getButtonText(), utf8 ("Brücke gestört"));
    EXPECT_FALSE (overlay.bridgeToggle.getToggleState());
    ui_test::renderAndSave (overlay, "bridge-overlay-switch-on-failed");

    // Clicking it again gives up the retries.
    overlay.bridgeToggle.onClick();
    processor.timerCallback();
    tickAt (1100.0);
    EXPECT_EQ (overlay.bridgeToggle.getButtonText(), utf8 ("Brücke aus"));
}

TEST_F (BridgeOverlayTest, ForcedOnTheSwitchIsDisabledAndSaysWhy)
{
    // The variable forces the bridge on; the processor's timer picks it up before the overlay is
    // shown.
    ScopedBridgeVariable forced ("1");
    processor.timerCallback();
    editor().showBridgeOverlay (true);

    EXPECT_EQ (overlay.bridgeToggle.getButtonText(), utf8 ("Brücke aktiv"));
    EXPECT_TRUE (dimmed (overlay.bridgeToggle));
    EXPECT_TRUE (overlay.bridgeToggle.getTooltip().contains ("GLANZWERK_KI_BRUECKE=1"));

    overlay.toggleBridge();
    // Toggling while forced must not write an `ai_bridge` state property, because such a property
    // would only act at the next start.
    EXPECT_FALSE (processor.apvts.state.hasProperty ("ai_bridge")) << "nothing stored that would only act at the next start";
    processor.timerCallback();
    EXPECT_TRUE (bridge.enabled.load());
    ui_test::renderAndSave (overlay, "bridge-overlay-forced-on");
}

TEST_F (BridgeOverlayTest, ConfirmationSwitchTextAndColour)
{
    editor().showBridgeOverlay (true);
    EXPECT_EQ (overlay.confirmToggle.getButtonText(), utf8 ("Änderungen bestätigen: ein"));
    EXPECT_TRUE (overlay.confirmToggle.getToggleState());

    overlay.confirmToggle.onClick();
    EXPECT_FALSE (processor.isAiConfirmEnabled());
    EXPECT_EQ (overlay.confirmToggle.getButtonText(), utf8 ("Änderungen bestätigen: aus"));
    EXPECT_FALSE (overlay.confirmToggle.getToggleState());
    // Switched off, the toggle gets the colour the test expects. Switched back on, it returns to a
    // translucent white.
    EXPECT_EQ (overlay.confirmToggle.findColour (juce::TextButton::buttonColourId), juce::Colour (0xffb8452fu));
    processor.timerCallback();
    EXPECT_FALSE (bridge.confirmProposals);

    const auto image = ui_test::renderAndSave (overlay, "bridge-overlay-confirmation-off");
    // The point (332, 115) lies inside the toggle's bounds (326, 100, 230, 30), near its left edge
    // at mid height.
    EXPECT_TRUE (ui_test::pixelNear (image, 326 + 6, 100 + 15, juce::Colour (0xffb8452fu), 30));

    overlay.confirmToggle.onClick();
    EXPECT_TRUE (processor.isAiConfirmEnabled());
    EXPECT_EQ (overlay.confirmToggle.findColour (juce::TextButton::buttonColourId), juce::Colour (0x14ffffffu));
}

TEST_F (BridgeOverlayTest, CopyButtonsPutTheSetUpTextsOnTheClipboardAndSaySoForAWhile)
{
    editor().showBridgeOverlay (true);

    overlay.desktopCopyButton.onClick();
    const auto copied = juce::SystemClipboard::getTextFromClipboard();
    EXPECT_EQ (copied, overlay.clientConfigJson());
    // `clientConfigJson` on the overlay is expected to yield LF line ends on this test platform.
    EXPECT_FALSE (copied.containsChar ('\r'));
    EXPECT_EQ (juce::JSON::parse (copied)["mcpServers"]["glanzwerk"]["command"].toString(), bridge::bridgeProgramFile().getFullPathName());
    EXPECT_EQ (overlay.copyStatus, utf8 ("Kopiert. In claude_desktop_config.json einfügen und Claude Desktop neu starten."));
    ui_test::renderAndSave (overlay, "bridge-overlay-copied");

    // 148 refreshes plus the one the copy made itself make 149, and the status survives them. The
    // 150th clears it.
    for (int i = 0; i < 148; ++i)
        overlay.refresh();

    EXPECT_TRUE (overlay.copyStatus.isNotEmpty()); // 149 refreshes including the copy's own
    overlay.refresh();
    EXPECT_TRUE (overlay.copyStatus.isEmpty());

    overlay.cliCopyButton.onClick();
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(),
               "claude mcp add glanzwerk -- " + bridgeLook::quoteForPosixShell (bridge::bridgeProgramFile().getFullPathName()));
    EXPECT_EQ (overlay.copyStatus, utf8 ("Kopiert. Im Terminal ausführen, danach Claude Code neu starten."));
}
