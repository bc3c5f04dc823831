#include "assistant/ReferencePlayer.h"
#include "helpers/ReferenceFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using namespace testing_support;

// The message thread loads, removes, selects and changes the rate while an audio thread renders
// without pause. Whatever the interleaving: every rendered sample comes from a song (or is
// silence), and once the loads have settled every track is prepared for the player's final rate.
TEST (ReferencePlayerStress, ListChangesAndRateChangesWhileTheAudioThreadRenders)
{
    TemporaryFolder folder;
    std::vector<juce::File> files;

    // Each song holds one constant value per channel, so a rendered sample tells where it came from.
    for (int k = 0; k < 6; ++k)
    {
        files.push_back (folder.file ("Lied " + juce::String (k) + ".wav"));
        const float value = 0.1f * (float) (k + 1);
        ASSERT_TRUE (writeAudioFile (files.back(), 48000.0, 2, 4800 + 997 * k, [value] (int c, int) { return c == 0 ? value : -value; }, 32));
    }

    ReferencePlayer player;
    player.setSampleRate (48000.0);

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 }, strayValues { 0 };

    std::thread audioThread ([&] {
        juce::Random random (7);
        float left[256], right[256];
        TransportSnapshot transport;

        while (running.load())
        {
            transport.isPlaying = random.nextBool();
            transport.hasTime = random.nextBool();
            transport.timeSeconds = random.nextDouble() * 2.0;
            player.render (left, right, 256, transport, random.nextBool(), random.nextBool(), random.nextBool());

            for (int i = 0; i < 256; ++i)
            {
                // Resampled constants ring a little at the song's edges; anything else is a fault.
                const bool silent = left[i] == 0.0f && right[i] == 0.0f;
                const bool fromASong = std::isfinite (left[i]) && std::abs (left[i] + right[i]) < 1e-3f && std::abs (left[i]) < 0.8f;

                if (! silent && ! fromASong)
                    strayValues.fetch_add (1);
            }

            blocks.fetch_add (1);
        }
    });

    juce::Random random (11);
    const double rates[] = { 48000.0, 44100.0, 96000.0, 32000.0 };

    for (int step = 0; step < 300; ++step)
    {
        switch (random.nextInt (7))
        {
            case 0:
            case 1: player.load (files[(size_t) random.nextInt ((int) files.size())]); break;
            case 2: player.remove (random.nextInt (5) - 1); break;
            case 3: player.setActive (random.nextInt (5) - 1); break;
            case 4: player.setSampleRate (rates[random.nextInt (4)]); break;
            case 5: player.seekSeconds.store (random.nextDouble() * 0.3); break;
            default:
                player.loopStart.store (random.nextDouble() * 0.1);
                player.loopEnd.store (random.nextDouble() * 0.3);
                (void) player.snapshot();
                break;
        }

        pumpMessagesFor (random.nextInt (3));
    }

    player.setSampleRate (44100.0);
    ASSERT_TRUE (waitForLoads (player, 60000));
    running.store (false);
    audioThread.join();

    EXPECT_GT (blocks.load(), 0);
    EXPECT_EQ (strayValues.load(), 0);

    const int count = player.numTracks();
    EXPECT_LE (count, ReferencePlayer::maxTracks);
    EXPECT_TRUE ((count == 0 && player.active.load() == -1) || (player.active.load() >= 0 && player.active.load() < count));

    for (int k = 0; k < count; ++k)
        EXPECT_EQ (ReferencePlayerTestAccess::track (player, k)->sampleRate, 44100.0) << "track " << k;
}
