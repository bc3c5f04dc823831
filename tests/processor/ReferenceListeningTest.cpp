#include "helpers/ProcessorRunner.h"
#include "helpers/ReferenceFiles.h"
#include "helpers/StalledShare.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
    const int crossfadeSamples = 960; // 20 ms at 48 kHz
} // namespace

TEST (ReferenceListening, TheActiveSongReplacesTheMasterAndIsLevelMatched)
{
    TemporaryFolder folder;
    const auto file = folder.file ("Referenz.wav");
    ASSERT_TRUE (writeAudioFile (file, 48000.0, 2, 48000 * 4, sine (48000.0, 997.0, 0.25f), 32));

    GlanzwerkProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    processor.referencePlayer.load (file);
    ASSERT_TRUE (waitForLoads (processor.referencePlayer));
    ASSERT_EQ (processor.referencePlayer.numTracks(), 1);

    processor.setParameterValue ("ref_source", 0.0f); // Datei
    processor.setParameterValue ("ref_listen", 1.0f);
    processor.setParameterValue ("match_level", 0.0f);

    // Without level matching the song itself is heard once the 20 ms crossfade is over.
    const auto input = makeMusicLikeSignal (48000.0, 1.0);
    const auto output = process (processor, input, 700);
    const auto track = ReferencePlayerTestAccess::track (processor.referencePlayer, 0);

    for (int i = crossfadeSamples; i < output.size(); i += 7)
    {
        ASSERT_EQ (output.left[(size_t) i], track->audio.getSample (0, i)) << i;
        ASSERT_EQ (output.right[(size_t) i], track->audio.getSample (1, i)) << i;
    }

    // With level matching the song is brought to the master's short-term loudness, as it reads at
    // the start of each 512-sample control period. This pass ends on a period's end, and no new
    // short-term reading (one per 100 ms) comes within that last period.
    processor.setParameterValue ("match_level", 1.0f);
    process (processor, makeMusicLikeSignal (48000.0, 48768 / 48000.0), 700);

    const auto activeLufs = processor.referencePlayer.activeLufs.load();
    EXPECT_NEAR (activeLufs, 20.0 * std::log10 (0.25), 0.05);
    EXPECT_NEAR (processor.referenceLevelOffsetDb.load(),
                 juce::jlimit (-24.0f, 24.0f, processor.outputShortTermLufs.load() - activeLufs), 1e-4);
    EXPECT_GT (std::abs (processor.referenceLevelOffsetDb.load()), 1.0f);
}

TEST (ReferenceListening, DestroyingTheProcessorStopsALongLoadAtOnce)
{
    // The song's read is held by the share until the test releases it: the load is under way for
    // as long as the test needs, on any machine.
    StalledShare share;
    ASSERT_TRUE (share.failure().isEmpty()) << share.failure();
    ASSERT_TRUE (writeAudioFile (share.backingFolder().getChildFile ("Zehn Minuten.wav"), 44100.0, 1, 44100 * 60, sine (44100.0, 440.0, 0.3f), 16));

    auto processor = std::make_unique<GlanzwerkProcessor>();
    processor->prepareToPlay (48000.0, 512);
    share.holdRead ("Zehn Minuten.wav");
    processor->referencePlayer.load (share.file ("Zehn Minuten.wav"));
    ASSERT_TRUE (share.waitForHeldRead ("Zehn Minuten.wav"));
    ASSERT_EQ (processor->referencePlayer.pendingLoads.load(), 1);

    // The destruction returns while the load is still inside its read.
    const auto workers = ReferencePlayerTestAccess::workersAndPlayer (processor->referencePlayer);
    processor.reset();
    EXPECT_EQ (share.heldNow ("Zehn Minuten.wav"), 1);

    // Once the read returns, the worker finds the player gone and ends without touching it; the
    // messages it may have posted do nothing.
    share.release ("Zehn Minuten.wav");
    ASSERT_TRUE (pumpMessagesUntil ([&] { return workers.expired(); }, 20000));
}
