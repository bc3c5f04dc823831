#include "reference/ReferencePlayer.h"
#include "helpers/HeldGate.h"
#include "helpers/ReferenceFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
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
    // A watchdog: under ThreadSanitizer on two busy cores the queued loads take up to half a minute.
    ASSERT_TRUE (waitForLoads (player, 300000));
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

namespace
{
    // Holds the decoding of one file, as a read that nothing interrupts would, until released.
    struct ReadGate : testing_support::HeldGate
    {
        explicit ReadGate (bool armedAtStart) : armed (armedAtStart) {}

        void holdWhileArmed()
        {
            if (armed.load())
                pass();
        }

        void arm() { armed.store (true); }

        std::atomic<bool> armed;
    };

    // Decodes every file as the player would, the stuck one only once the gate lets it (and then
    // allocating, as a read that returned late would).
    void decodeThroughGate (ReferencePlayer& player, std::shared_ptr<ReadGate> gate, const juce::File& stuck)
    {
        ReferencePlayerTestAccess::setDecode (player, [gate, stuck] (const juce::File& file, const referenceLoading::StopRequest& shouldStop) {
            if (file == stuck)
                gate->holdWhileArmed();

            return referenceLoading::decodeFile (file, shouldStop);
        });
    }

    // Runs the work (the player's destruction) while the gate holds a read, and tells whether it
    // returned with the read still held: work that waited for the stuck worker could not. Only a
    // watchdog opens the gate early, so that such work still ends and the test fails.
    bool returnsWhileTheReadIsHeld (ReadGate& gate, const std::function<void()>& work)
    {
        juce::WaitableEvent returned;
        std::thread watchdog ([&] { if (! returned.wait (20000)) gate.release(); });

        work();
        const bool stillHeld = ! gate.isReleased();
        returned.signal();
        watchdog.join();
        return stillHeld;
    }

    struct StuckAndGoodSongs
    {
        StuckAndGoodSongs()
        {
            EXPECT_TRUE (writeAudioFile (stuck, 48000.0, 2, 4800, sine (48000.0, 997.0, 0.5f)));
            EXPECT_TRUE (writeAudioFile (good, 48000.0, 2, 4800, sine (48000.0, 997.0, 0.25f)));
        }

        TemporaryFolder folder;
        const juce::File stuck = folder.file ("haengt.wav");
        const juce::File good = folder.file ("gut.wav");
    };
} // namespace

// A read that nothing interrupts (a network share that stopped answering) holds a load worker.
// The player neither waits for it nor ends it: destroying the player returns at once, later loads
// do not queue behind it, and when the read finally returns the worker touches nothing of the
// player that is gone (the sanitizer builds of this test would see it).
TEST (ReferencePlayerStress, AWorkerStuckInAReadNeitherHoldsUpOtherLoadsNorTheDestruction)
{
    const auto gate = std::make_shared<ReadGate> (true);
    StuckAndGoodSongs songs;

    auto player = std::make_unique<ReferencePlayer>();
    player->setSampleRate (48000.0);
    decodeThroughGate (*player, gate, songs.stuck);

    player->load (songs.stuck);
    ASSERT_TRUE (gate->waitUntilEntered());

    // A later load goes past the stuck one.
    player->load (songs.good);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return player->numTracks() == 1; }, 20000));
    EXPECT_EQ (player->snapshot().front().name, "gut");

    const std::weak_ptr<void> workers = ReferencePlayerTestAccess::workersAndPlayer (*player);
    EXPECT_TRUE (returnsWhileTheReadIsHeld (*gate, [&] { player.reset(); }));

    gate->release();

    // The worker ends on its own and lets go of what it shared.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return workers.expired(); }, 20000));
}

TEST (ReferencePlayerStress, ARateChangeStuckInAReadNeitherHoldsUpLaterLoadsNorTheDestruction)
{
    const auto gate = std::make_shared<ReadGate> (false);
    StuckAndGoodSongs songs;

    auto player = std::make_unique<ReferencePlayer>();
    player->setSampleRate (48000.0);
    decodeThroughGate (*player, gate, songs.stuck);

    player->load (songs.stuck);
    ASSERT_TRUE (waitForLoads (*player));
    ASSERT_EQ (player->numTracks(), 1);
    gate->arm();

    // The conversion of the loaded song reads its file again and hangs there.
    player->setSampleRate (44100.0);
    ASSERT_TRUE (gate->waitUntilEntered());

    // A later load goes past it, and the song that waits keeps playing at the ratio of the rates.
    player->load (songs.good);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return player->numTracks() == 2; }, 20000));
    EXPECT_EQ (player->snapshot().back().name, "gut");
    EXPECT_EQ (ReferencePlayerTestAccess::track (*player, 1)->sampleRate, 44100.0);
    EXPECT_EQ (ReferencePlayerTestAccess::track (*player, 0)->sampleRate, 48000.0);

    const std::weak_ptr<void> workers = ReferencePlayerTestAccess::workersAndPlayer (*player);
    EXPECT_TRUE (returnsWhileTheReadIsHeld (*gate, [&] { player.reset(); }));

    gate->release();

    EXPECT_TRUE (pumpMessagesUntil ([&] { return workers.expired(); }, 20000));
}
