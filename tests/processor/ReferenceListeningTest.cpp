#include "helpers/ProcessorRunner.h"
#include "helpers/ReferenceFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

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
    TemporaryFolder folder;
    const auto file = folder.file ("Zehn Minuten.wav");
    ASSERT_TRUE (writeAudioFile (file, 44100.0, 1, 44100 * 600, sine (44100.0, 440.0, 0.3f), 16));

    auto processor = std::make_unique<GlanzwerkProcessor>();
    processor->prepareToPlay (48000.0, 512); // 44.1 kHz songs are converted: a load of several seconds
    processor->referencePlayer.load (file);
    std::this_thread::sleep_for (std::chrono::milliseconds (300));
    ASSERT_EQ (processor->referencePlayer.pendingLoads.load(), 1);

    const auto start = std::chrono::steady_clock::now();
    processor.reset();
    const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();

    EXPECT_LT (seconds, 1.0);

    // Messages the job may have posted find the player gone and do nothing.
    pumpMessagesFor (50);
}
