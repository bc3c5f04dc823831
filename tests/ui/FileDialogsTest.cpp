#include "helpers/ForcedKillWatch.h"
#include "helpers/HeldGate.h"
#include "helpers/SongFiles.h"
#include "ui/widgets/FileDialogs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace file_dialogs_test
{
namespace
{
    /** One step of work on a dialog's folder-scanning thread that lasts until released: to the
        closing dialog it looks like a thread that a busy machine does not let run. */
    struct HeldScanStep : juce::TimeSliceClient
    {
        int useTimeSlice() override
        {
            gate.pass();
            returned = true;
            return -1; // done: the thread drops it
        }

        testing_support::HeldGate gate;
        std::atomic<bool> returned { false };
    };

    struct ExitSignalSeen : juce::Thread::Listener
    {
        void exitSignalSent() override { event.signal(); }
        juce::WaitableEvent event;
    };

    template <typename Type>
    Type* findChild (juce::Component& root)
    {
        for (auto* child : root.getChildren())
        {
            if (auto* typed = dynamic_cast<Type*> (child))
                return typed;

            if (auto* found = findChild<Type> (*child))
                return found;
        }

        return nullptr;
    }
} // namespace

// JUCE's file browser gives its scanning thread ten seconds to stop when the dialog closes and then
// kills it, which aborts the process: a host crashing as a dialog closes on a busy machine. Here the
// thread is held for longer than those ten seconds; the dialog must wait for it instead.
TEST (FileDialogs, ClosingWaitsForTheScanningThreadHoweverLongInsteadOfKillingIt)
{
    constexpr int holdBeyondJuceLimitMs = 11000;

    const song_files::TempFolder temp;
    testing_support::ForcedKillWatch kills;

    juce::Component parent;
    parent.setSize (900, 700);
    std::unique_ptr<juce::FileChooser> chooser;
    ui::chooseFolderAsync (chooser, "Ordner", temp.folder, &parent, [] (const juce::File&) {});

    auto* browser = findChild<juce::FileBrowserComponent> (parent);
    ASSERT_NE (browser, nullptr);
    auto& scanThread = browser->getDisplayComponent()->directoryContentsList.getTimeSliceThread();

    HeldScanStep held;
    ExitSignalSeen exitSignal;
    scanThread.addListener (&exitSignal);
    scanThread.addTimeSliceClient (&held);
    EXPECT_TRUE (held.gate.waitUntilEntered (60000)); // watchdog

    // Released only once the dialog has asked its thread to stop and JUCE's own ten seconds are over.
    std::thread releaser ([&] {
        if (exitSignal.event.wait (60000)) // watchdog
            std::this_thread::sleep_for (std::chrono::milliseconds (holdBeyondJuceLimitMs)); // the hold itself
        held.gate.release();
    });

    // Ended by its owner, as when the editor closes; a cancelled dialog goes through the same end.
    chooser.reset();
    releaser.join();

    EXPECT_TRUE (held.returned.load()) << "the scanning thread was cancelled inside its step";
    EXPECT_EQ (kills.kills(), 0);
    EXPECT_EQ (findChild<juce::FileChooserDialogBox> (parent), nullptr);
}
} // namespace file_dialogs_test
