/*
 * Tests ReferencePlayer::render against a 30 s stereo track at 8 kHz in which every sample encodes
 * its own index, so each output sample shows which index was played, or that it was silence.
 * PlayerWithTrack writes that file, sets the rate, loads it and waits. Each case stores loopStart,
 * loopEnd and seekSeconds, renders one block with a transport snapshot and the follow, lock and
 * loop flags, then checks probe samples and positionSeconds. It also checks that the seek request
 * was taken. Further tests cover carry-over between blocks, silence while the lock is held or no
 * track is active, and non-finite requests.
 */
#include "assistant/ReferencePlayer.h"
#include "helpers/ReferenceFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace testing_support;

namespace
{
    // 30 s at 8 kHz is 240000 samples, and the indices stay far below 2²⁴, so they are exact in
    // float.
    constexpr double rate = 8000.0;
    constexpr int trackLength = 8000 * 30; // 30 s

    // Sample j of the track tells its own index: left (j + 1) / 2^20, right the negative (exact in float).
    float valueOf (int index) { return (float) (index + 1) / 1048576.0f; }

    // Track index played at an output sample, or -1 for silence.
    int indexOf (float left, float right)
    {
        // valueOf is never 0 for an index of 0 or more, so zero on both channels can only mean
        // silence.
        if (left == 0.0f && right == 0.0f)
            return -1;

        EXPECT_EQ (right, -left);
        // Example: left = 80001 / 2²⁰ rounds to 80001, which is index 80000. A mismatched right
        // channel flags a broken stereo pair.
        return (int) std::lround (left * 1048576.0f) - 1;
    }

    // folder is declared before player, so the player is destroyed first and the file outlives it.
    struct PlayerWithTrack
    {
        PlayerWithTrack()
        {
            const auto file = folder.file ("Zeiger.wav");
            EXPECT_TRUE (writeAudioFile (file, rate, 2, trackLength,
                                         [] (int c, int j) { return c == 0 ? valueOf (j) : -valueOf (j); }, 32));
            player.setSampleRate (rate);
            player.load (file);
            EXPECT_TRUE (waitForLoads (player));
            EXPECT_EQ (player.numTracks(), 1);
        }

        TemporaryFolder folder;
        ReferencePlayer player;
    };

    // Sets the playing flag, marks a host time as present and gives that time. freeRunning is
    // value-initialised, so it is neither playing nor carrying a time.
    TransportSnapshot hostAt (double seconds, bool playing = true) { return { playing, true, seconds }; }
    const TransportSnapshot freeRunning {};
} // namespace

TEST (ReferencePlayerPlayback, RendersTheRegionSeekAndHostPositionAsAsked)
{
    struct Probe
    {
        int sample;
        int expectedIndex; // -1: silence
    };

    struct Case
    {
        const char* name;
        double seek; // -1: none
        double loopStart, loopEnd;
        TransportSnapshot transport;
        bool follow, lock, loop;
        int n;
        std::vector<Probe> probes;
        double expectedPositionSeconds;
    };

    // Worked cases. A seek to 10 s plays index 80000, and 64 samples advance the position by 0.008
    // s to 10.008. Host lock folds 125.3 s into the 10 … 20 s loop as 15.3 s, which is index
    // 122400, and 8 samples later the position is 15.301. The 40 ms loop is shorter than 50 ms, so
    // it runs from 1.0 s to the track's end. A seek to 29.99 s (index 239920) reaches the end
    // after 80 samples and wraps to index 8000, leaving the position at 1.01.
    const Case cases[] = {
        { "seek", 10.0, 0, 0, freeRunning, false, false, false, 64, { { 0, 80000 }, { 63, 80063 } }, 10.008 },
        { "follow, host stopped: silent, the playhead stays", 10.0, 0, 0, hostAt (3.0, false), true, true, false, 64, { { 0, -1 }, { 63, -1 } }, 10.0 },
        { "follow, host playing", 10.0, 0, 0, hostAt (3.0), true, false, false, 8, { { 0, 80000 } }, 10.001 },
        { "host lock folds 125.3 s into the 10 … 20 s loop", 2.0, 10, 20, hostAt (125.3), false, true, true, 8, { { 0, 122400 }, { 7, 122407 } }, 15.301 },
        { "host lock without loop", -1, 0, 0, hostAt (12.5), false, true, false, 8, { { 0, 100000 } }, 12.501 },
        { "host lock, host without time: runs from its own playhead", 5.0, 0, 0, freeRunning, false, true, false, 8, { { 0, 40000 } }, 5.001 },
        // A region under 50 ms, or one ending beyond the track, ends at the track's end; its start stays.
        { "a 40 ms loop runs from its start to the track's end", 29.99, 1.0, 1.04, freeRunning, false, false, true, 160, { { 0, 239920 }, { 79, 239999 }, { 80, 8000 } }, 1.01 },
        { "a loop end beyond the track is the track's end", 29.99, 1.0, 40.0, freeRunning, false, false, true, 160, { { 80, 8000 } }, 1.01 },
        { "no loop region: the whole track repeats", 29.99, 0, 0, freeRunning, false, false, true, 160, { { 79, 239999 }, { 80, 0 } }, 0.01 },
        { "seek beyond the end starts at the region's start", 100.0, 10, 20, freeRunning, false, false, false, 8, { { 0, 80000 } }, 10.001 },
        { "without loop the track end falls silent", 29.99, 0, 0, freeRunning, false, false, false, 160, { { 79, 239999 }, { 80, -1 }, { 159, -1 } }, 30.0 },
        { "a valid region without loop falls silent at its end", 19.99, 10, 20, freeRunning, false, false, false, 160, { { 79, 159999 }, { 80, -1 } }, 20.0 },
        { "a valid region with loop repeats", 19.99, 10, 20, freeRunning, false, false, true, 160, { { 79, 159999 }, { 80, 80000 } }, 10.01 },
        { "a host time beyond the end starts at the region's start", -1, 0, 0, hostAt (45.0), false, true, false, 8, { { 0, 0 } }, 0.001 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A fresh player per case, so no playhead or request leaks between cases.
        PlayerWithTrack fixture;
        auto& player = fixture.player;

        player.loopStart.store (c.loopStart);
        player.loopEnd.store (c.loopEnd);
        player.seekSeconds.store (c.seek);

        // Buffers are prefilled with 9.0. A sample that render leaves untouched then fails
        // indexOf's stereo check.
        std::vector<float> left ((size_t) c.n, 9.0f), right ((size_t) c.n, 9.0f);
        player.render (left.data(), right.data(), c.n, c.transport, c.follow, c.lock, c.loop);

        for (const auto& probe : c.probes)
            EXPECT_EQ (indexOf (left[(size_t) probe.sample], right[(size_t) probe.sample]), probe.expectedIndex) << "sample " << probe.sample;

        EXPECT_NEAR (player.positionSeconds.load(), c.expectedPositionSeconds, 1e-9);
        EXPECT_EQ (player.seekSeconds.load(), -1.0); // a request is taken exactly once
    }
}

TEST (ReferencePlayerPlayback, PlayheadCarriesOverBlocksAndStaysAtTheEnd)
{
    PlayerWithTrack fixture;
    auto& player = fixture.player;
    float left[100], right[100];

    // The seek lands at index 40000. The second block carries on without a new request, so it
    // starts at 40100.
    player.seekSeconds.store (5.0);
    player.render (left, right, 100, freeRunning, false, false, false);
    player.render (left, right, 100, freeRunning, false, false, false); // no request: carries on
    EXPECT_EQ (indexOf (left[0], right[0]), 40100);

    // Past the end every later block is silent and the position stays at the track's length.
    player.seekSeconds.store (29.995);
    for (int block = 0; block < 3; ++block)
        player.render (left, right, 100, freeRunning, false, false, false);

    EXPECT_EQ (indexOf (left[0], right[0]), -1);
    EXPECT_EQ (indexOf (left[99], right[99]), -1);
    EXPECT_DOUBLE_EQ (player.positionSeconds.load(), 30.0);

    // setActive on the same track changes nothing; the loop region stays.
    player.loopEnd.store (2.0);
    // setActive is called with the track that is already active.
    player.setActive (0);
    EXPECT_EQ (player.loopEnd.load(), 2.0);
}

TEST (ReferencePlayerPlayback, IsSilentWhenTheLockIsTakenOrNoTrackIsActive)
{
    PlayerWithTrack fixture;
    auto& player = fixture.player;
    float left[32], right[32];

    player.seekSeconds.store (1.0);
    player.render (left, right, 32, freeRunning, false, false, false);
    const auto position = player.positionSeconds.load();

    // The message thread holds the lock: a silent block, the playhead and a new seek stay as they are.
    player.seekSeconds.store (7.0);
    {
        // Holding the player's spin lock from the test stands in for the message thread holding
        // it.
        const juce::SpinLock::ScopedLockType held (ReferencePlayerTestAccess::lock (player));
        std::fill (left, left + 32, 9.0f);
        player.render (left, right, 32, freeRunning, false, false, false);
    }

    for (int i = 0; i < 32; ++i)
        ASSERT_TRUE (left[i] == 0.0f && right[i] == 0.0f);

    EXPECT_EQ (player.positionSeconds.load(), position);
    EXPECT_EQ (player.seekSeconds.load(), 7.0);

    // With the seek withdrawn, playback resumes where it stood: 8000 + 32 = 8032, because the
    // locked block did not advance the playhead.
    player.seekSeconds.store (-1.0);
    player.render (left, right, 32, freeRunning, false, false, false);
    EXPECT_EQ (indexOf (left[0], right[0]), 8032);

    // No active track, and no track at all.
    for (const int activeIndex : { -1, 1 })
    {
        // -1 means no active track, and 1 lies beyond the only loaded track.
        player.active.store (activeIndex);
        std::fill (left, left + 32, 9.0f);
        player.render (left, right, 32, freeRunning, false, false, false);
        EXPECT_EQ (indexOf (left[0], right[0]), -1);
        EXPECT_EQ (indexOf (left[31], right[31]), -1);
    }

    // A player that never loaded a file must render silence, even with looping on.
    ReferencePlayer empty;
    std::fill (left, left + 32, 9.0f);
    empty.render (left, right, 32, freeRunning, false, false, true);
    EXPECT_EQ (indexOf (left[0], right[0]), -1);
}

TEST (ReferencePlayerPlayback, NonFiniteRequestsNeverReadOutsideTheTrack)
{
    // HUGE_VAL is positive infinity for double.
    const double nan = std::nan (""), infinity = HUGE_VAL;

    struct Case
    {
        double seek, loopStart, loopEnd, hostTime;
        bool lock, loop;
    };

    const Case cases[] = {
        { nan, 0, 0, 0, false, false },
        { infinity, 0, 0, 0, false, true },
        { 1.0, nan, nan, 0, false, true },
        { 1.0, -infinity, infinity, 0, false, true },
        { -1.0, 10, 20, nan, true, true },
        { -1.0, 10, 20, infinity, true, true },
    };

    for (const auto& c : cases)
    {
        PlayerWithTrack fixture;
        auto& player = fixture.player;
        player.seekSeconds.store (c.seek);
        player.loopStart.store (c.loopStart);
        player.loopEnd.store (c.loopEnd);

        float left[64], right[64];
        player.render (left, right, 64, hostAt (c.hostTime), false, c.lock, c.loop);

        for (int i = 0; i < 64; ++i)
        {
            const auto index = indexOf (left[i], right[i]);
            // Every output sample is either silence or a real index, 0 … trackLength - 1, for NaN
            // or infinite seeks, loop bounds and host times alike.
            ASSERT_TRUE (index >= -1 && index < trackLength);
        }

        EXPECT_TRUE (std::isfinite (player.positionSeconds.load()));
    }
}
