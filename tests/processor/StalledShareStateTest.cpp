#include "helpers/ReferenceFiles.h"
#include "helpers/StalledShare.h"
#include "processor/GlanzwerkProcessor.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

// Reference songs on a network share that stopped answering: opening a project must not wait for
// the share, and what the user sees must be saved whatever a stuck worker is doing.

namespace
{
    constexpr int watchdogMs = 20000; // far beyond any normal figure; the tests wait for events

    bool writeSong (const juce::File& file)
    {
        return testing_support::writeAudioFile (file, 48000.0, 2, 48000, testing_support::sine (48000.0, 440.0, 0.25f));
    }

    juce::MemoryBlock projectWithSongs (GlanzwerkProcessor& processor, const juce::StringArray& paths, int selection)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
        auto* child = xml->getChildByName ("REFPLAYER");

        if (child == nullptr)
            child = xml->createNewChildElement ("REFPLAYER");

        child->setAttribute ("dateien", paths.joinIntoString ("\n"));
        child->setAttribute ("auswahl", selection);
        juce::MemoryBlock project;
        juce::AudioProcessor::copyXmlToBinary (*xml, project);
        return project;
    }

    /** Answers the held requests of a name when the test ends, also when it ends early. */
    struct ReleaseOnExit
    {
        testing_support::StalledShare& share;
        juce::String name;
        ~ReleaseOnExit() { share.release (name); }
    };

    juce::StringArray savedSongs (GlanzwerkProcessor& processor)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
        return juce::StringArray::fromLines (xml->getChildByName ("REFPLAYER")->getStringAttribute ("dateien"));
    }
} // namespace

TEST (StalledShare, OpeningAProjectReturnsWhileTheShareHoldsTheStatOfASavedSong)
{
    testing_support::StalledShare share;
    ASSERT_TRUE (share.failure().isEmpty()) << share.failure();
    ASSERT_TRUE (writeSong (share.backingFolder().getChildFile ("fern.wav")));
    testing_support::TemporaryFolder local;
    const auto near = local.file ("nah.wav");
    ASSERT_TRUE (writeSong (near));

    const auto far = share.file ("fern.wav");
    GlanzwerkProcessor processor;
    const auto project = projectWithSongs (processor, { far.getFullPathName(), near.getFullPathName() }, 0);
    share.holdStat ("fern.wav");

    // On a thread of its own, so that a restore that waits for the share fails instead of hanging
    // (the stat is answered before the future waits for the restore to end).
    auto restored = std::async (std::launch::async, [&] { processor.setStateInformation (project.getData(), (int) project.getSize()); });
    const ReleaseOnExit answerBeforeWaiting { share, "fern.wav" };
    ASSERT_TRUE (share.waitForHeldStat ("fern.wav", watchdogMs));
    ASSERT_EQ (restored.wait_for (std::chrono::milliseconds (watchdogMs)), std::future_status::ready) << "the restore waited for the share";

    // The restore returned while the stat of the far song was still held, and both songs are in
    // the saved list, the far one in its place.
    EXPECT_EQ (share.heldNow ("fern.wav"), 1);
    EXPECT_EQ (savedSongs (processor), juce::StringArray (far.getFullPathName(), near.getFullPathName()));
    share.release ("fern.wav");

    // Once the share answers, both load and the selection follows the far song.
    ASSERT_TRUE (testing_support::waitForLoads (processor.referencePlayer, watchdogMs));
    processor.timerCallback();
    EXPECT_EQ (processor.referencePlayer.paths(), juce::StringArray (far.getFullPathName(), near.getFullPathName()));
    EXPECT_EQ (processor.referencePlayer.active.load(), 0);
}

TEST (StalledShare, ASavedSongThatIsGoneIsPassedOverWithoutAMessage)
{
    testing_support::TemporaryFolder local;
    const auto near = local.file ("nah.wav");
    ASSERT_TRUE (writeSong (near));
    const auto gone = local.file ("weg.wav");

    GlanzwerkProcessor processor;
    const auto project = projectWithSongs (processor, { gone.getFullPathName(), near.getFullPathName() }, 1);
    processor.setStateInformation (project.getData(), (int) project.getSize());
    ASSERT_TRUE (testing_support::waitForLoads (processor.referencePlayer, watchdogMs));
    processor.timerCallback();

    EXPECT_EQ (processor.referencePlayer.paths(), juce::StringArray (near.getFullPathName()));
    EXPECT_TRUE (processor.referencePlayer.lastError().isEmpty()) << processor.referencePlayer.lastError();
    EXPECT_EQ (savedSongs (processor), juce::StringArray (gone.getFullPathName(), near.getFullPathName()));
}

TEST (StalledShare, SongsAddedWhileALoadIsStuckAreSavedAndTheStuckSongKeepsItsPlace)
{
    testing_support::StalledShare share;
    ASSERT_TRUE (share.failure().isEmpty()) << share.failure();
    ASSERT_TRUE (writeSong (share.backingFolder().getChildFile ("fern.wav")));
    testing_support::TemporaryFolder local;
    const auto first = local.file ("eins.wav"), second = local.file ("zwei.wav");
    ASSERT_TRUE (writeSong (first) && writeSong (second));
    const auto far = share.file ("fern.wav");

    // A project whose first song lies on the share; its read stays held.
    GlanzwerkProcessor processor;
    const auto project = projectWithSongs (processor, { far.getFullPathName(), first.getFullPathName() }, 0);
    share.holdRead ("fern.wav");
    processor.setStateInformation (project.getData(), (int) project.getSize());
    ASSERT_TRUE (share.waitForHeldRead ("fern.wav", watchdogMs));

    // The player goes past the stuck load; the user adds a song of their own meanwhile.
    processor.referencePlayer.load (second);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return processor.referencePlayer.numTracks() == 2; }, watchdogMs));
    processor.timerCallback();

    ASSERT_GE (share.heldNow ("fern.wav"), 1) << "the load of the far song is still stuck";
    EXPECT_EQ (processor.referencePlayer.paths(), juce::StringArray (first.getFullPathName(), second.getFullPathName()));
    EXPECT_EQ (savedSongs (processor), juce::StringArray (far.getFullPathName(), first.getFullPathName(), second.getFullPathName()));

    share.release ("fern.wav");
    ASSERT_TRUE (testing_support::waitForLoads (processor.referencePlayer, watchdogMs));
    processor.timerCallback();
    EXPECT_EQ (savedSongs (processor), processor.referencePlayer.paths());
}

TEST (StalledShare, ASongAddedWhileTheUsersOwnLoadIsStuckIsSaved)
{
    testing_support::StalledShare share;
    ASSERT_TRUE (share.failure().isEmpty()) << share.failure();
    ASSERT_TRUE (writeSong (share.backingFolder().getChildFile ("fern.wav")));
    testing_support::TemporaryFolder local;
    const auto near = local.file ("nah.wav");
    ASSERT_TRUE (writeSong (near));

    GlanzwerkProcessor processor;
    share.holdRead ("fern.wav");
    processor.referencePlayer.load (share.file ("fern.wav"));
    ASSERT_TRUE (share.waitForHeldRead ("fern.wav", watchdogMs));

    processor.referencePlayer.load (near);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return processor.referencePlayer.numTracks() == 1; }, watchdogMs));
    processor.timerCallback();

    ASSERT_GE (share.heldNow ("fern.wav"), 1);
    EXPECT_EQ (savedSongs (processor), juce::StringArray (near.getFullPathName()));
    share.release ("fern.wav");
    ASSERT_TRUE (testing_support::waitForLoads (processor.referencePlayer, watchdogMs));
}
