/*
 * Tests the editor header in two layers: first the pure text, colour and decision functions in
 * ui::header, then the real editor driven through setListenMode, timerCallback, selectModule and
 * the overlay show functions. The HeaderControls fixture turns each parameter gesture of the
 * processor into strings through GestureRecorder, so the order of begin, set and end can be
 * compared. OverlaySwitching moves the editor's four overlays out, puts blank components in their
 * place, and puts the originals back before the editor goes. Tests call timerCallback directly to
 * run exactly one tick at a time.
 */
#include "bridge/plugin/AiBridge.h"
#include "processor/GermanText.h"
#include "helpers/GestureRecorder.h"
#include "ui/EditorHarness.h"
#include "ui/RepaintRecorder.h"
#include "ui/editor/HeaderTexts.h"
#include "ui/panels/EqPanel.h"
#include "ui/widgets/Palette.h"

#include <gtest/gtest.h>

namespace header = ui::header;

namespace
{
}

// The first argument decides alone: when it is set the result is 2 whatever the second says; the
// second alone gives 1. The tick test below shows the same rule, with both parameters on lighting
// only button 2.
TEST (HeaderTexts, ListeningButtonShownFollowsReferenceBeforeCompare)
{
    EXPECT_EQ (header::shownListenMode (false, false), 0);
    EXPECT_EQ (header::shownListenMode (false, true), 1);
    EXPECT_EQ (header::shownListenMode (true, false), 2);
    EXPECT_EQ (header::shownListenMode (true, true), 2);
}

TEST (HeaderTexts, ButtonTextsAndColoursFollowTheirCounts)
{
    EXPECT_EQ (header::referenceButtonText (0), "Referenz-Player");
    // Zero and negative counts both give the bare text; only a positive count adds the separator
    // and the number.
    EXPECT_EQ (header::referenceButtonText (-1), "Referenz-Player");
    EXPECT_EQ (header::referenceButtonText (3), utf8 ("Referenz-Player \xc2\xb7 3"));

    // Any pending proposal gives the accent fill with background-coloured text, even while the
    // bridge is disabled. With none pending, enabled only changes the fill and adds a ready
    // suffix. One and three show the singular and plural wording.
    struct Case { int pending; bool enabled; const char* text; juce::Colour fill, textColour; };
    const Case cases[] = {
        { 0, false, "KI-Br\xc3\xbc" "cke", juce::Colour (0x14ffffffu), ui::colours::text },
        { 0, true, "KI-Br\xc3\xbc" "cke \xc2\xb7 bereit", juce::Colour (0x592aa7ffu), ui::colours::text },
        { 1, true, "KI-Br\xc3\xbc" "cke \xc2\xb7 1 Vorschlag", ui::colours::accent, ui::colours::background },
        { 1, false, "KI-Br\xc3\xbc" "cke \xc2\xb7 1 Vorschlag", ui::colours::accent, ui::colours::background },
        { 3, true, "KI-Br\xc3\xbc" "cke \xc2\xb7 3 Vorschl\xc3\xa4ge", ui::colours::accent, ui::colours::background },
    };

    for (const auto& c : cases)
    {
        const auto look = header::bridgeButtonLook (c.pending, c.enabled);
        // The streamed pending and enabled values name the failing row.
        EXPECT_EQ (look.text, utf8 (c.text)) << c.pending << " / " << c.enabled;
        EXPECT_EQ (look.fill, c.fill) << c.pending << " / " << c.enabled;
        EXPECT_EQ (look.textColour, c.textColour) << c.pending << " / " << c.enabled;
    }
}

TEST (HeaderTexts, AssistantButtonShowsProgressOnlyWhileListeningOrFineTuning)
{
    // Only states 1 and 3 show progress; 0, 2 and 4 show the plain name whatever the progress. The
    // percentage is progress times 100: 0.125 gives 12.5, shown as 12, and 0.375 gives 37.5, shown
    // as 38.
    struct Case { int state; float progress; const char* text; };
    const Case cases[] = {
        { 1, 0.4f, "H\xc3\xb6rt zu \xe2\x80\xa6 40 %" },       { 3, 0.4f, "Stimmt ab \xe2\x80\xa6 40 %" },
        { 1, 0.0f, "H\xc3\xb6rt zu \xe2\x80\xa6 0 %" },        { 1, 1.0f, "H\xc3\xb6rt zu \xe2\x80\xa6 100 %" },
        { 1, 0.125f, "H\xc3\xb6rt zu \xe2\x80\xa6 12 %" },      { 1, 0.375f, "H\xc3\xb6rt zu \xe2\x80\xa6 38 %" }, // halves to even
        { 0, 0.4f, "Mastering-Assistent" }, { 2, 0.4f, "Mastering-Assistent" }, { 4, 1.0f, "Mastering-Assistent" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (header::assistantButtonText (c.state, c.progress), utf8 (c.text)) << c.state << " / " << c.progress;
}

TEST (HeaderTexts, BridgeOverlayOpensByItselfOnlyWhenTheWaitingCountChanges)
{
    // One row per tick: proposals waiting, whether the user has the overlay open before the tick,
    // and whether the tick opens it.
    struct Tick { int pending; bool visible; bool opens; };
    const Tick ticks[] = {
        { 0, false, false }, // nothing waits
        { 2, false, true },  // two arrive
        { 2, false, false }, // the user closed it: stays closed while the count stays
        { 3, false, true },  // a third one opens it again
        { 3, true, false },  // open already
        { 1, false, true },  // the count falling to one opens it too
        { 0, false, false }, // a count falling to 0 never does
        { 0, false, false },
    };

    // Plays the part of the editor's lastPendingCount: each check sees the previous tick's count,
    // and the count is taken over after the check.
    int last = 0;

    for (size_t i = 0; i < std::size (ticks); ++i)
    {
        // The expected openings follow from: count above zero, overlay not visible, and count
        // different from the last tick's.
        EXPECT_EQ (header::shouldOpenBridgeOverlay (ticks[i].pending, ticks[i].visible, last), ticks[i].opens) << "tick " << i;
        last = ticks[i].pending;
    }
}

namespace
{
    // Gets processor and editor() from EditorFixture; each test builds a fresh fixture.
    struct HeaderControls : ::testing::Test, ui_test::EditorFixture
    {
        GestureRecorder gestures;

        // Registered for the whole fixture, so every parameter gesture of a test is recorded.
        HeaderControls() { processor.addListener (&gestures); }
        // Runs before the gestures member is destroyed, so the processor keeps no pointer to a
        // destroyed recorder.
        ~HeaderControls() override { processor.removeListener (&gestures); }

        // Reads the raw value and counts anything above 0.5 as on, which suits parameters stored
        // as 0 or 1.
        bool on (const char* id) { return processor.apvts.getRawParameterValue (id)->load() > 0.5f; }
        // The recorder writes events as text with the parameter index, such as "begin" plus the
        // index, so expectations are built the same way.
        juce::String index (const char* id) { return juce::String (processor.apvts.getParameter (id)->getParameterIndex()); }

        void addWaitingProposal()
        {
            Proposal proposal;
            // The id is one more than the current count, so consecutive calls give 1, 2, 3, and
            // the ids start again after proposals is cleared. The tick tests show that a proposal
            // built this way counts as waiting.
            proposal.id = (int) processor.aiBridge->proposals.size() + 1;
            processor.aiBridge->proposals.push_back (proposal);
        }
    };
} // namespace

TEST_F (HeaderControls, ListenModesSetCompareAndReferenceAsSingleGestures)
{
    // changed lists the parameters whose gesture must appear, in this order. Going from mode 1 to
    // mode 2 switches compare off before ref_listen comes on.
    struct Step { int mode; bool compare, refListen; std::vector<const char*> changed; };
    const Step steps[] = {
        { 1, true, false, { "compare" } },
        { 1, true, false, {} }, // "Original" while compare is already on sends nothing
        { 2, false, true, { "compare", "ref_listen" } },
        { 0, false, false, { "ref_listen" } },
        { 0, false, false, {} },
    };

    for (const auto& step : steps)
    {
        // Clearing per step checks each step's gestures on their own, so a step that changes
        // nothing must record nothing.
        gestures.events.clear();
        editor().setListenMode (step.mode);

        EXPECT_EQ (on ("compare"), step.compare) << step.mode;
        EXPECT_EQ (on ("ref_listen"), step.refListen) << step.mode;

        juce::StringArray expected;
        // Each changed parameter must bring begin, set and end in a row. A set outside a gesture,
        // or gestures for two parameters interleaved, fails the comparison.
        for (auto* id : step.changed)
            expected.addArray ({ "begin " + index (id), "set " + index (id), "end " + index (id) });

        EXPECT_EQ (gestures.events, expected) << step.mode;
    }
}

TEST_F (HeaderControls, TickShowsTheListeningStateAndTheBridgeAndAssistantTexts)
{
    auto& e = editor();

    // Both switched on by automation: only "Referenz" shows as on.
    processor.apvts.getParameter ("compare")->setValueNotifyingHost (1.0f);
    processor.apvts.getParameter ("ref_listen")->setValueNotifyingHost (1.0f);
    // One tick reads both parameters and applies the rule checked by shownListenMode.
    e.timerCallback();
    EXPECT_FALSE (e.listenButtons[0].getToggleState());
    EXPECT_FALSE (e.listenButtons[1].getToggleState());
    EXPECT_TRUE (e.listenButtons[2].getToggleState());

    // Bridge disabled and nothing waiting: the bare text.
    EXPECT_EQ (e.bridgeButton.getButtonText(), utf8 ("KI-Br\xc3\xbc" "cke"));

    processor.aiBridge->enabled.store (true);
    e.timerCallback();
    EXPECT_EQ (e.bridgeButton.getButtonText(), utf8 ("KI-Br\xc3\xbc" "cke \xc2\xb7 bereit"));
    // The same fill as the enabled, nothing-pending row of the table above.
    EXPECT_EQ (e.bridgeButton.findColour (juce::TextButton::buttonColourId), juce::Colour (0x592aa7ffu));

    addWaitingProposal();
    e.timerCallback();
    EXPECT_EQ (e.bridgeButton.getButtonText(), utf8 ("KI-Br\xc3\xbc" "cke \xc2\xb7 1 Vorschlag"));
    EXPECT_EQ (e.bridgeButton.findColour (juce::TextButton::textColourOffId), ui::colours::background);
    // The tick stores the count it saw, which the next tick compares against to decide whether the
    // overlay opens.
    EXPECT_EQ (e.lastPendingCount, 1);

    addWaitingProposal();
    addWaitingProposal();
    // Two more proposals give a count of 3 and the plural text.
    e.timerCallback();
    EXPECT_EQ (e.bridgeButton.getButtonText(), utf8 ("KI-Br\xc3\xbc" "cke \xc2\xb7 3 Vorschl\xc3\xa4ge"));

    processor.assistantState.store (GlanzwerkProcessor::assistantListening);
    processor.assistantProgress.store (0.4f);
    e.timerCallback();
    EXPECT_EQ (e.assistantButton.getButtonText(), utf8 ("H\xc3\xb6rt zu \xe2\x80\xa6 40 %"));

    // Progress stays at 0.4, yet the idle state drops the percentage.
    processor.assistantState.store (GlanzwerkProcessor::assistantIdle);
    e.timerCallback();
    EXPECT_EQ (e.assistantButton.getButtonText(), "Mastering-Assistent");
    EXPECT_EQ (e.referenceButton.getButtonText(), "Referenz-Player");

    ui_test::renderAndSave (e, "editor-header-three-proposals");
}

TEST_F (HeaderControls, SelectModuleClampsAndDropsReadoutsPiledUpWhileHidden)
{
    auto& e = editor();

    struct Case { int asked, shown; };
    // Requests are clamped into 0…8: −3 shows 0, 12 shows 8, and 4 stays 4. The editor, the
    // processor and the chain strip must all agree.
    for (const auto& c : { Case { -3, 0 }, Case { 12, 8 }, Case { 4, 4 } })
    {
        e.selectModule (c.asked);
        EXPECT_EQ (e.selectedPanel, c.shown);
        EXPECT_EQ (processor.selectedModule.load(), c.shown);
        EXPECT_EQ (e.chainStrip.getSelected(), c.shown);
    }

    processor.maximizerGainReductionDb.store (-14.0f);
    processor.dynamicsGainReductionDb[2].store (-9.0f);
    processor.impactGainDb[1].store (5.0f);
    processor.bassFocusDeviationDb.store (3.0f);

    // Selecting a module resets only that module's readout. The dynamics value stays as it was
    // until its own panel is chosen.
    e.selectModule (Modules::max);
    EXPECT_EQ (processor.maximizerGainReductionDb.load(), 0.0f);
    EXPECT_EQ (processor.dynamicsGainReductionDb[2].load(), -9.0f); // still hidden: left for its own panel

    e.selectModule (Modules::dyn);
    e.selectModule (Modules::imp);
    e.selectModule (Modules::bass);
    EXPECT_EQ (processor.dynamicsGainReductionDb[2].load(), 0.0f);
    EXPECT_EQ (processor.impactGainDb[1].load(), 0.0f);
    EXPECT_EQ (processor.bassFocusDeviationDb.load(), 0.0f);
}

TEST_F (HeaderControls, ChainStripRepaintsOnlyWhenWhatItShowsChanged)
{
    auto& strip = editor().chainStrip;
    // Rendering paints the strip and leaves no repaint pending.
    ui_test::renderAndSave (strip, "chain-strip");
    EXPECT_FALSE (strip.needsRepaint());

    // A tick with nothing changed must not mark the strip.
    editor().timerCallback();
    EXPECT_FALSE (strip.needsRepaint());

    const int reversed[] = { 8, 7, 6, 5, 4, 3, 2, 1, 0 };
    // Nine entries, matching the nine module indices 0…8 that selectModule allows.
    processor.applyOrder (reversed);
    EXPECT_TRUE (strip.needsRepaint());
    ui_test::renderAndSave (strip, "chain-strip-reversed");
    EXPECT_FALSE (strip.needsRepaint());

    // Switching a module on changes what the strip shows, so it must be marked for repaint.
    processor.apvts.getParameter ("imp_on")->setValueNotifyingHost (1.0f);
    EXPECT_TRUE (strip.needsRepaint());
    ui_test::renderAndSave (strip, "chain-strip-impact-on");

    // After the render, the new selection is painted, and nothing is left pending.
    editor().selectModule (3);
    ui_test::renderAndSave (strip, "chain-strip-dynamik-selected");
    EXPECT_FALSE (strip.needsRepaint());
}

TEST_F (HeaderControls, TickWithTheEqualizerShownRepaintsOnlyTheMetersAndTheCurveEditor)
{
    auto& e = editor();
    e.selectModule (Modules::eq);
    e.setVisible (true); // as a host shows it

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    // Four blocks of 512 stereo samples. The phase runs on from block to block because it uses
    // block * 512 + i, at 0.13 radians per sample and an amplitude of 0.3.
    const auto feed = [&]
    {
        for (int block = 0; block < 4; ++block)
        {
            for (int i = 0; i < 512; ++i)
                for (int channel = 0; channel < 2; ++channel)
                    buffer.setSample (channel, i, 0.3f * std::sin (0.13f * (float) (block * 512 + i)));
            processor.processBlock (buffer, midi);
        }
    };

    feed();
    e.timerCallback(); // the first tick may still bring header texts up to date
    {
        // What the window would paint after it: the strip then knows what it shows.
        juce::Image window (juce::Image::ARGB, e.getWidth(), e.getHeight(), true);
        juce::Graphics g (window);
        e.paintEntireComponent (g, true);
    }

    // Raw new, because the editor takes ownership of its cached image; setting nullptr at the end
    // releases it.
    auto* recorder = new ui_test::RepaintRecorder (e);
    e.setCachedComponentImage (recorder);
    recorder->dirty.clear(); // setting it repaints the whole editor once
    feed();
    e.timerCallback();

    auto& panel = dynamic_cast<EqPanel&> (*e.panels[(size_t) Modules::eq]);
    // The display's bounds are relative to the panel, so the panel's position moves them into
    // editor coordinates. The cards are the part of the panel below the display.
    const auto display = panel.display.getBounds() + panel.getPosition();
    const auto cards = panel.getBounds().withTop (display.getBottom() + 1);
    // Of the meter panel only what moves: the bars, not the knobs above them.
    auto& meters = e.meterPanel;
    EXPECT_TRUE (recorder->dirty.intersectsRectangle (meters.barsArea.getSmallestIntegerContainer() + meters.getPosition()));
    EXPECT_FALSE (recorder->dirty.intersectsRectangle (meters.inputKnob.getBounds() + meters.getPosition()));
    // Of the curve editor only where the tone's spectra moved.
    EXPECT_TRUE (recorder->dirty.intersectsRectangle (display));
    // Dirty but not wholly dirty: only part of the curve editor may be repainted.
    EXPECT_FALSE (recorder->dirty.containsRectangle (display));
    EXPECT_FALSE (recorder->dirty.intersectsRectangle (cards));
    // A meter tick must not touch the chain strip, which shows nothing that moved.
    EXPECT_FALSE (recorder->dirty.intersectsRectangle (e.chainStrip.getBounds()));


    // Releases the recorder while the editor still exists.
    e.setCachedComponentImage (nullptr);
}

namespace
{
    // Stand-in views in the overlay slots, so the switching can be watched before the real overlays exist.
    struct OverlaySwitching : HeaderControls
    {
        // The editor's real overlays go into kept, and blank components take their slots.
        OverlaySwitching()
        {
            for (auto* slot : slots())
            {
                kept.push_back (std::move (*slot));
                *slot = std::make_unique<juce::Component>();
                // addChildComponent adds each component hidden, so visible() starts out empty.
                editor().content.addChildComponent (**slot);
            }
        }

        // The editor watches its own overlays until it goes: they go back in before it does.
        ~OverlaySwitching() override
        {
            // kept is in the same order as slots(), so index i puts each original back into its
            // own slot. The blank component it replaces is destroyed then.
            auto all = slots();

            for (size_t i = 0; i < all.size(); ++i)
                *all[i] = std::move (kept[i]);
        }

        std::vector<std::unique_ptr<juce::Component>> kept;

        // Pointers to the editor's own slots, in a fixed order that visible() names and kept
        // follows.
        std::vector<std::unique_ptr<juce::Component>*> slots()
        {
            auto& e = editor();
            return { &e.assistantOverlay, &e.bridgeOverlay, &e.referenceOverlay, &e.curveOverlay };
        }

        juce::String visible()
        {
            const char* names[] = { "assistant", "bridge", "reference", "curves" };
            juce::StringArray shown;
            auto all = slots();
            for (size_t i = 0; i < all.size(); ++i)
                if ((*all[i])->isVisible())
                    shown.add (names[i]);
            // Names the visible overlays in slot order, comma-joined; the result is empty when
            // none is visible.
            return shown.joinIntoString (",");
        }
    };
} // namespace

TEST_F (OverlaySwitching, ShowingOneHidesTheOthersAndHidingTouchesNothingElse)
{
    auto& e = editor();
    e.showAssistantOverlay (true);
    EXPECT_EQ (visible(), "assistant");
    e.showCurveOverlay (true);
    EXPECT_EQ (visible(), "curves");
    e.showReferenceOverlay (true);
    EXPECT_EQ (visible(), "reference");
    e.showAssistantOverlay (false);
    // Hiding an overlay that is already hidden leaves the visible one as it was.
    EXPECT_EQ (visible(), "reference");
    e.showReferenceOverlay (false);
    EXPECT_EQ (visible(), "");

    // The header's buttons lead to their overlays.
    e.bridgeButton.onClick();
    EXPECT_EQ (visible(), "bridge");
    e.referenceButton.onClick();
    EXPECT_EQ (visible(), "reference");
    e.assistantButton.onClick();
    EXPECT_EQ (visible(), "assistant");
}

TEST_F (OverlaySwitching, BridgeOverlayOpensOnNewProposalsAndStaysClosedWhileTheCountStays)
{
    auto& e = editor();
    addWaitingProposal();
    addWaitingProposal();
    // The count goes from 0 to 2, so this tick opens the overlay.
    e.timerCallback();
    EXPECT_EQ (visible(), "bridge");

    e.showBridgeOverlay (false); // the user closes it
    // The count is still 2, so the tick leaves the overlay closed.
    e.timerCallback();
    EXPECT_EQ (visible(), "");

    addWaitingProposal();
    // A third proposal changes the count, and the overlay opens again.
    e.timerCallback();
    EXPECT_EQ (visible(), "bridge");

    e.showBridgeOverlay (false);
    processor.aiBridge->proposals.clear();
    e.timerCallback();
    EXPECT_EQ (visible(), ""); // a count falling to 0 never opens it
}

TEST_F (OverlaySwitching, ReferenceWithoutASongOpensThePlayerOnlyForTheFileSource)
{
    auto& e = editor();
    // With the source as it starts out, reference listening opens the player and switches compare
    // off.
    e.setListenMode (2);
    EXPECT_EQ (visible(), "reference");
    EXPECT_TRUE (on ("ref_listen"));
    EXPECT_FALSE (on ("compare"));

    e.showReferenceOverlay (false);
    // Back to mode 0 first, so the later mode 2 is a real change.
    e.setListenMode (0);
    auto* source = processor.apvts.getParameter ("ref_source");
    source->setValueNotifyingHost (source->convertTo0to1 (1.0f)); // Sidechain
    // With the other source, ref_listen still comes on, but no overlay opens.
    e.setListenMode (2);
    EXPECT_EQ (visible(), "");
    EXPECT_TRUE (on ("ref_listen"));
}
