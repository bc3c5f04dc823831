#include "helpers/ReferenceFiles.h"
#include "helpers/StalledShare.h"
#include "processor/GlanzwerkProcessor.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace stalled_share_state_test
{
// Reference songs on a network share that stopped answering: opening a project must not wait for
// the share, and what the user sees must be saved whatever a stuck worker is doing.

namespace
{
    constexpr int watchdogMs = 20000; // far beyond any normal figure; the tests wait for events

    bool writeSong (const juce::File& file)
    {
        return testing_support::writeAudioFile (file, 48000.0, 2, 48000, testing_support::sine (48000.0, 440.0, 0.25f));
    }

    juce::MemoryBlock projectWithSongs (GlanzwerkProcessor& processor, const juce::StringArray& paths, int selection,
                                        double loopStart = 0.0, double loopEnd = 0.0)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
        auto* child = xml->getChildByName ("REFPLAYER");

        if (child == nullptr)
            child = xml->createNewChildElement ("REFPLAYER");

        child->setAttribute ("dateien", paths.joinIntoString ("\n"));
        child->setAttribute ("auswahl", selection);
        child->setAttribute ("schleife_von", loopStart);
        child->setAttribute ("schleife_bis", loopEnd);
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

    /** The saved selection as the song's name, and the saved loop: "C 0.5-0.75". */
    juce::String savedChoice (GlanzwerkProcessor& processor)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
        const auto* child = xml->getChildByName ("REFPLAYER");
        const auto paths = juce::StringArray::fromLines (child->getStringAttribute ("dateien"));
        return juce::File (paths[child->getIntAttribute ("auswahl", -1)]).getFileNameWithoutExtension() + " "
               + juce::String (child->getDoubleAttribute ("schleife_von")) + "-" + juce::String (child->getDoubleAttribute ("schleife_bis"));
    }

    /** The same of the player: its active song and its loop. */
    juce::String playerChoice (ReferencePlayer& player)
    {
        const auto tracks = player.snapshot();
        const int active = player.active.load();
        return (juce::isPositiveAndBelow (active, (int) tracks.size()) ? tracks[(size_t) active].name : juce::String()) + " "
               + juce::String (player.loopStart.load()) + "-" + juce::String (player.loopEnd.load());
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

// A song whose read was stuck lands after songs asked for later: it takes a free place or none,
// and never pushes out a song the user sees (the player's list and the saved list alike).
TEST (StalledShare, ASongThatLandsLateTakesAFreePlaceOrNoneAndNeverPushesOutASongTheUserSees)
{
    testing_support::StalledShare share;
    ASSERT_TRUE (share.failure().isEmpty()) << share.failure();
    testing_support::TemporaryFolder local;

    // Each far song in a folder of its own, so that a held stat holds no other song's look-up.
    const auto farSong = [&share] (const juce::String& name)
    {
        const auto folder = share.backingFolder().getChildFile (name);
        EXPECT_TRUE (folder.createDirectory());
        EXPECT_TRUE (writeSong (folder.getChildFile (name + ".wav")));
        return name + "/" + name + ".wav";
    };

    const auto nearSong = [&local] (const juce::String& name)
    {
        const auto file = local.file (name + ".wav");
        EXPECT_TRUE (writeSong (file));
        return file;
    };

    const auto names = [] (GlanzwerkProcessor& processor)
    {
        juce::StringArray result;
        for (const auto& path : savedSongs (processor))
            result.add (juce::File (path).getFileNameWithoutExtension());
        return result;
    };

    struct Case
    {
        const char* name;
        juce::StringArray restoredFar, restoredNear; // a saved project: far songs first, each held at its stat
        juce::StringArray userFar;                   // the user's own loads held at their read
        juce::StringArray userNear;                  // then the user's loads that answer
        juce::StringArray expected;                  // the player and the saved list once all landed
        juce::StringArray dropped;                   // named in the player's messages
        int restoredSelection = 0;                   // in the saved list, with a loop of 1-2 s
        const char* userPicks = "";                  // while songs are stuck, the user selects this song
        double userLoop[2] = { 0.0, 0.0 };           // and sets this loop: both kept and saved from then on
    };

    const Case cases[] = {
        { "a restored song stuck, the user adds one", { "X" }, { "A", "B", "C" }, {}, { "D" }, { "A", "B", "C", "D" }, { "X" } },
        { "four restored songs stuck, the user adds one", { "W1", "X1", "Y1", "Z1" }, {}, {}, { "E" }, { "E", "W1", "X1", "Y1" }, { "Z1" } },
        { "the user's own stuck load, then four", {}, {}, { "F" }, { "A2", "B2", "C2", "D2" }, { "A2", "B2", "C2", "D2" }, { "F" } },
        { "a restored song stuck, the user picks another song and a loop", { "X4" }, { "A4", "B4", "C4" }, {}, {},
          { "A4", "B4", "C4", "X4" }, {}, 1, "C4", { 0.5, 0.75 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        GlanzwerkProcessor processor;
        juce::StringArray held;

        if (! c.restoredFar.isEmpty())
        {
            juce::StringArray paths;
            for (const auto& name : c.restoredFar)
            {
                const auto song = farSong (name);
                share.holdStat (song);
                held.add (song);
                paths.add (share.file (song).getFullPathName());
            }
            for (const auto& name : c.restoredNear)
                paths.add (nearSong (name).getFullPathName());

            const auto project = projectWithSongs (processor, paths, c.restoredSelection, 1.0, 2.0);
            processor.setStateInformation (project.getData(), (int) project.getSize());
            ASSERT_TRUE (share.waitForHeldStat (held[0], watchdogMs));
        }

        for (const auto& name : c.userFar)
        {
            const auto song = farSong (name);
            share.holdRead (song);
            held.add (song);
            processor.referencePlayer.load (share.file (song));
            ASSERT_TRUE (share.waitForHeldRead (song, watchdogMs));
        }

        // The songs that answer load past the stuck ones (a few seconds each).
        const int answering = c.restoredNear.size() + c.userNear.size();
        ASSERT_TRUE (pumpMessagesUntil ([&] { return processor.referencePlayer.numTracks() == c.restoredNear.size(); }, 60000));
        for (const auto& name : c.userNear)
            processor.referencePlayer.load (nearSong (name));
        ASSERT_TRUE (pumpMessagesUntil ([&] { return processor.referencePlayer.numTracks() == answering; }, 60000));

        // A song shows in the list a moment before its load counts as ended: wait until only the
        // stuck songs are pending, so that each count below belongs to the song just released.
        ASSERT_TRUE (pumpMessagesUntil ([&] { return processor.referencePlayer.pendingLoads.load() == held.size(); }, watchdogMs));

        // The user's choice while the share is stuck is what a save writes at once.
        const juce::String userChoice = juce::String (c.userPicks) + " " + juce::String (c.userLoop[0]) + "-" + juce::String (c.userLoop[1]);

        if (*c.userPicks != 0)
        {
            processor.referencePlayer.setActiveFile (local.file (juce::String (c.userPicks) + ".wav"));
            processor.referencePlayer.setLoop (c.userLoop[0], c.userLoop[1]);
            processor.timerCallback();
            EXPECT_EQ (playerChoice (processor.referencePlayer), userChoice);
            EXPECT_EQ (savedChoice (processor), userChoice) << "saved during the stall";
        }

        // The share answers the stuck songs one after another; each lands late.
        for (int i = 0; i < held.size(); ++i)
        {
            const int waiting = held.size() - i;
            share.release (held[i]);
            ASSERT_TRUE (pumpMessagesUntil ([&] { return processor.referencePlayer.pendingLoads.load() < waiting; }, watchdogMs)) << held[i];
        }

        ASSERT_TRUE (testing_support::waitForLoads (processor.referencePlayer, watchdogMs));
        processor.timerCallback();

        juce::StringArray playerNames;
        for (const auto& track : processor.referencePlayer.snapshot())
            playerNames.add (track.name);

        EXPECT_EQ (playerNames.joinIntoString (" "), c.expected.joinIntoString (" "));
        EXPECT_EQ (names (processor).joinIntoString (" "), c.expected.joinIntoString (" "));

        if (*c.userPicks != 0)
        {
            EXPECT_EQ (playerChoice (processor.referencePlayer), userChoice) << "once every song landed";
            EXPECT_EQ (savedChoice (processor), userChoice) << "saved once every song landed";
        }

        for (const auto& name : c.dropped)
            EXPECT_TRUE (processor.referencePlayer.lastError().contains (name + juce::String::fromUTF8 (".wav: kam zu sp\xc3\xa4t")))
                << processor.referencePlayer.lastError();
    }
}
} // namespace stalled_share_state_test
