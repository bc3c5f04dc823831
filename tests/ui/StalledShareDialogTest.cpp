#include "helpers/MessagePump.h"
#include "helpers/StalledShare.h"
#include "assistant/ModuleTable.h"
#include "ui/EditorHarness.h"
#include "ui/editor/StandaloneStateDialogs.h"
#include "ui/overlays/CurveOverlay.h"
#include "ui/overlays/ReferenceOverlay.h"
#include "ui/panels/MatchPanel.h"
#include "ui/widgets/FileDialogs.h"

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <vector>

// The music folder on a network share that stops answering: each file dialog opens, lists, goes
// elsewhere and closes while the share holds a call, and the window (in a host: the host's UI
// thread) keeps answering throughout. Nothing the user did meanwhile is replayed once it answers.
namespace
{
    template <typename Type>
    Type* findChild (juce::Component& root, const std::function<bool (Type&)>& matches = [] (Type&) { return true; })
    {
        for (auto* c : root.getChildren())
        {
            if (auto* typed = dynamic_cast<Type*> (c); typed != nullptr && matches (*typed))
                return typed;

            if (auto* found = findChild<Type> (*c, matches))
                return found;
        }

        return nullptr;
    }

    /** Answers the held requests of a name when it goes, also when a test ends early. */
    struct ReleaseOnExit
    {
        testing_support::StalledShare& share;
        juce::String name;
        ~ReleaseOnExit() { share.release (name); }
    };

    ui::FileDialog* openDialog (juce::Component& editor)
    {
        return findChild<ui::FileDialog> (editor, [] (ui::FileDialog& dialog) { return dialog.isVisible(); });
    }

    bool lists (const ui::FileDialog& dialog, const juce::String& name)
    {
        for (const auto& row : dialog.rows())
            if (row.name == name)
                return true;

        return false;
    }

    /** The longest time the message thread went without handling a timer tick, while it lives. */
    struct LongestStall : juce::Timer
    {
        LongestStall() { startTimer (10); }
        ~LongestStall() override { stopTimer(); }

        void timerCallback() override
        {
            const auto now = juce::Time::getMillisecondCounterHiRes();
            longestMs = juce::jmax (longestMs, now - last);
            last = now;
        }

        double last = juce::Time::getMillisecondCounterHiRes();
        double longestMs = 0.0;
    };

    /** Posts a message and runs the loop until it has been handled. */
    bool messageThreadAnswers()
    {
        bool answered = false;
        juce::MessageManager::callAsync ([&answered] { answered = true; });
        return pumpMessagesUntil ([&answered] { return answered; }, 20000);
    }
} // namespace

TEST (StalledShareDialogs, EveryDialogOpensListsNavigatesAndClosesWhileTheShareHoldsACall)
{
    ui_test::EditorFixture fixture;
    auto& editor = fixture.editor();
    const auto home = fixture.home.folder;
    const auto music = home.getChildFile ("Music");
    ASSERT_TRUE (music.createDirectory());

    // The share is mounted where music ordinarily lives.
    testing_support::StalledShare share (music);
    ASSERT_TRUE (share.failure().isEmpty()) << share.failure();
    ASSERT_TRUE (share.backingFolder().getChildFile ("Alben").createDirectory());
    for (const auto* name : { "a.wav", "b.wav", "c.wav" })
        ASSERT_TRUE (share.backingFolder().getChildFile (name).replaceWithText ("x"));

    auto& reference = *dynamic_cast<ReferenceOverlay*> (editor.referenceOverlay.get());
    auto& curves = *dynamic_cast<CurveOverlay*> (editor.curveOverlay.get());
    auto& match = *dynamic_cast<MatchPanel*> (editor.panels[(size_t) Modules::match].get());

    // The standalone window's state dialogs, opened inside the editor standing in for its content;
    // the last state was saved on the share.
    juce::PropertySet settings;
    settings.setValue ("lastStateFile", music.getChildFile ("Zustand.glanzwerk").getFullPathName());
    std::unique_ptr<juce::Component> stateDialog;
    int statesWritten = 0, statesRestored = 0;

    struct Dialog { const char* name; bool listsSongs; std::function<void()> open; };
    const Dialog dialogs[] = {
        { "Referenz laden (Match-EQ)", true, [&] { editor.selectModule (Modules::match); match.loadButton.triggerClick(); } },
        { "Datei laden (Referenz-Player)", true, [&] { editor.showReferenceOverlay (true); reference.loadButton.triggerClick(); } },
        { "Aus Ordner lernen", false, [&] { editor.showCurveOverlay (true); curves.learnButton.triggerClick(); } },
        { "Aktuellen Zustand speichern", true,
          [&] { glanzwerk_standalone::askUserToSaveState (stateDialog, editor, &settings, [&] { ++statesWritten; return juce::MemoryBlock(); }); } },
        { "Gespeicherten Zustand laden", true,
          [&] { glanzwerk_standalone::askUserToLoadState (stateDialog, editor, &settings, [&] (const juce::MemoryBlock&) { ++statesRestored; }); } },
    };

    // What the share holds: the music folder itself (every stat of ~/Music, its mount's root), or
    // one song inside it while the folder answers.
    struct Stall { const char* name; const char* held; bool startsAtHome; };
    const Stall stalls[] = {
        { "~/Music stalled", "", true },
        { "a song in ~/Music stalled", "b.wav", false },
    };

    double longestStallMs = 0.0;

    for (const auto& stall : stalls)
    {
        for (const auto& dialog : dialogs)
        {
            SCOPED_TRACE (juce::String (stall.name) + ": " + dialog.name);
            share.holdStat (stall.held);
            const ReleaseOnExit answerInTheEnd { share, stall.held };
            const LongestStall watch;

            // Opens while the share holds the call, in the home folder when the music folder does not answer.
            dialog.open();
            ASSERT_TRUE (pumpMessagesUntil ([&] { return openDialog (editor) != nullptr && share.heldNow (stall.held) > 0; }, 20000));
            auto& box = *openDialog (editor);
            EXPECT_EQ (box.currentFolder(), stall.startsAtHome ? home : music);

            // Lists the names while one entry's details are held.
            const auto heldEntry = stall.startsAtHome ? juce::String ("Music") : juce::String ("b.wav");
            if (stall.startsAtHome || dialog.listsSongs)
            {
                EXPECT_TRUE (pumpMessagesUntil ([&] { return lists (box, heldEntry); }, 20000));
            }
            EXPECT_TRUE (box.isReading());
            EXPECT_TRUE (messageThreadAnswers());

            // Goes into the held folder, up, home and back by a typed path.
            box.pathLabel.setText (music.getFullPathName(), juce::sendNotificationSync);
            EXPECT_EQ (box.currentFolder(), music);
            EXPECT_TRUE (messageThreadAnswers());
            box.upButton.triggerClick();
            EXPECT_TRUE (pumpMessagesUntil ([&] { return box.currentFolder() == home; }, 20000));
            box.homeButton.triggerClick();
            EXPECT_TRUE (messageThreadAnswers());
            box.pathLabel.setText ("~/Music", juce::sendNotificationSync);
            EXPECT_EQ (box.currentFolder(), music);

            // Closes while its scan is still held.
            auto* cancel = findChild<juce::Button> (box, [] (juce::Button& b) { return b.getButtonText() == "Abbrechen"; });
            ASSERT_NE (cancel, nullptr);
            cancel->triggerClick();
            EXPECT_TRUE (pumpMessagesUntil ([&] { return openDialog (editor) == nullptr; }, 20000));
            EXPECT_GE (share.heldNow (stall.held), 1) << "the share answered before the dialog had closed";
            EXPECT_TRUE (messageThreadAnswers());

            // The late answers open, choose or load nothing.
            share.release (stall.held);
            ASSERT_TRUE (pumpMessagesUntil ([&] { return share.heldNow (stall.held) == 0; }, 20000));
            EXPECT_TRUE (pumpMessagesPostedSoFar());
            EXPECT_EQ (openDialog (editor), nullptr);
            EXPECT_FALSE (fixture.processor.referenceLoading.load());
            EXPECT_EQ (fixture.processor.referencePlayer.numTracks(), 0);
            EXPECT_FALSE (fixture.processor.targetBuilder.isThreadRunning());
            EXPECT_EQ (statesWritten + statesRestored, 0);

            // A blocked message thread would have stood still for the whole hold (a minute here).
            EXPECT_LT (watch.longestMs, 20000.0);
            longestStallMs = juce::jmax (longestStallMs, watch.longestMs);
        }
    }

    std::cout << "longest message-thread stall with a held share: " << juce::roundToInt (longestStallMs) << " ms\n";
}

TEST (StalledShareDialogs, AStartFolderThatAnswersIsTheOneTheDialogOpensIn)
{
    juce::Component owner;
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory);
    std::vector<juce::File> opened;

    ui::whenStartFolderFound (owner, [folder] { return folder; }, [&opened] (const juce::File& start) { opened.push_back (start); });

    // Posted after the dialog's own wait started, so it runs after that wait has ended.
    bool waitOver = false;
    juce::Timer::callAfterDelay (ui::startFolderWaitMs, [&waitOver] { waitOver = true; });
    ASSERT_TRUE (pumpMessagesUntil ([&] { return waitOver; }, 20 * ui::startFolderWaitMs));

    ASSERT_EQ (opened.size(), 1u) << "opened once";
    EXPECT_EQ (opened.front(), folder);
}
