#include "helpers/MessagePump.h"
#include "helpers/StalledShare.h"
#include "assistant/ModuleTable.h"
#include "ui/EditorHarness.h"
#include "ui/overlays/CurveOverlay.h"
#include "ui/overlays/ReferenceOverlay.h"
#include "ui/panels/MatchPanel.h"
#include "ui/widgets/FileDialogs.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

// The music folder on a network share that stopped answering: each file dialog must still open,
// and the window (in a host: the host's UI thread) must keep answering meanwhile.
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

    juce::FileChooserDialogBox* openDialog (juce::Component& editor)
    {
        return findChild<juce::FileChooserDialogBox> (editor, [] (juce::FileChooserDialogBox& box) { return box.isVisible(); });
    }
} // namespace

TEST (StalledShareDialogs, EachDialogOpensAtHomeWhileTheShareHoldsTheMusicFolderAndTheWindowKeepsAnswering)
{
    testing_support::StalledShare share;
    ASSERT_TRUE (share.failure().isEmpty()) << share.failure();
    ASSERT_TRUE (share.backingFolder().getChildFile ("Musik").createDirectory());

    ui_test::EditorFixture fixture;
    auto& editor = fixture.editor();

    // The system's folder settings name the music folder on the share.
    const auto config = fixture.home.folder.getChildFile (".config");
    ASSERT_TRUE (config.createDirectory());
    ASSERT_TRUE (config.getChildFile ("user-dirs.dirs").replaceWithText ("XDG_MUSIC_DIR=\"" + share.file ("Musik").getFullPathName() + "\"\n"));

    auto& reference = *dynamic_cast<ReferenceOverlay*> (editor.referenceOverlay.get());
    auto& curves = *dynamic_cast<CurveOverlay*> (editor.curveOverlay.get());
    auto& match = *dynamic_cast<MatchPanel*> (editor.panels[(size_t) Modules::match].get());

    struct Dialog { const char* name; juce::Button& button; std::function<void()> show; };
    const Dialog dialogs[] = {
        { "Referenz laden (Match-EQ)", match.loadButton, [&editor] { editor.selectModule (Modules::match); } },
        { "Datei laden (Referenz-Player)", reference.loadButton, [&editor] { editor.showReferenceOverlay (true); } },
        { "Aus Ordner lernen", curves.learnButton, [&editor] { editor.showCurveOverlay (true); } },
    };

    for (const auto& dialog : dialogs)
    {
        SCOPED_TRACE (dialog.name);
        dialog.show();
        share.holdStat ("Musik");
        const ReleaseOnExit answerInTheEnd { share, "Musik" };
        dialog.button.triggerClick();

        // The look-up of the music folder is held on the share.
        ASSERT_TRUE (pumpMessagesUntil ([&] { return share.heldNow ("Musik") > 0; }, 20000));

        // The message thread handles what is posted now, while the share still holds the look-up.
        bool answered = false;
        juce::MessageManager::callAsync ([&answered] { answered = true; });
        ASSERT_TRUE (pumpMessagesUntil ([&] { return answered; }, 20000));
        EXPECT_GE (share.heldNow ("Musik"), 1);

        // The dialog opens all the same, in the home folder, with the look-up still held.
        ASSERT_TRUE (pumpMessagesUntil ([&] { return openDialog (editor) != nullptr; }, 20000));
        EXPECT_GE (share.heldNow ("Musik"), 1);
        auto* box = openDialog (editor);
        auto* browser = findChild<juce::FileBrowserComponent> (*box);
        ASSERT_NE (browser, nullptr);
        EXPECT_EQ (browser->getRoot(), fixture.home.folder);

        auto* cancel = findChild<juce::Button> (*box, [] (juce::Button& b) { return b.getButtonText() == "Abbrechen"; });
        ASSERT_NE (cancel, nullptr);
        cancel->triggerClick();
        EXPECT_TRUE (pumpMessagesUntil ([&] { return openDialog (editor) == nullptr; }, 20000));

        // The late answer opens nothing more.
        share.release ("Musik");
        ASSERT_TRUE (pumpMessagesUntil ([&] { return share.heldNow ("Musik") == 0; }, 20000));
    }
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
