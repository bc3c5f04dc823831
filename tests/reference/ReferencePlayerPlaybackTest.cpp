#include "reference/ReferenceLoading.h"
#include "reference/ReferencePlayer.h"
#include "helpers/ReferenceFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iostream>
#include <sys/stat.h>
#include <tuple>
#include <vector>

using namespace testing_support;

namespace
{
    constexpr double rate = 8000.0;
    constexpr int trackLength = 8000 * 30; // 30 s

    // Sample j of the track tells its own index: left (j + 1) / 2^20, right the negative (exact in float).
    float valueOf (int index) { return (float) (index + 1) / 1048576.0f; }

    // Track index played at an output sample, or -1 for silence.
    int indexOf (float left, float right)
    {
        if (left == 0.0f && right == 0.0f)
            return -1;

        EXPECT_EQ (right, -left);
        return (int) std::lround (left * 1048576.0f) - 1;
    }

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

        /** What the waveform asks of the player: a loop region and a seek (−1: none). */
        void ask (double seek, double loopStart, double loopEnd)
        {
            player.loopStart.store (loopStart);
            player.loopEnd.store (loopEnd);
            player.seekSeconds.store (seek);
        }

        TemporaryFolder folder;
        ReferencePlayer player;
    };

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

    const Case cases[] = {
        { "seek", 10.0, 0, 0, freeRunning, false, false, false, 64, { { 0, 80000 }, { 63, 80063 } }, 10.008 },
        { "follow, host stopped: silent, the playhead stays", 10.0, 0, 0, hostAt (3.0, false), true, true, false, 64, { { 0, -1 }, { 63, -1 } }, 10.0 },
        { "follow, host playing", 10.0, 0, 0, hostAt (3.0), true, false, false, 8, { { 0, 80000 } }, 10.001 },
        { "host lock folds 125.3 s into the 10 … 20 s loop", 2.0, 10, 20, hostAt (125.3), false, true, true, 8, { { 0, 122400 }, { 7, 122407 } }, 15.301 },
        { "host lock without loop", -1, 0, 0, hostAt (12.5), false, true, false, 8, { { 0, 100000 } }, 12.501 },
        { "host lock, host without time: runs from its own playhead", 5.0, 0, 0, freeRunning, false, true, false, 8, { { 0, 40000 } }, 5.001 },
        // A region under 50 ms, or one ending beyond the track, ends at the track's end; its start stays.
        // A region ending with the track has nothing to run on: its wrap is not crossfaded.
        { "a 40 ms loop runs from its start to the track's end", 29.99, 1.0, 1.04, freeRunning, false, false, true, 160, { { 0, 239920 }, { 79, 239999 }, { 80, 8000 } }, 1.01 },
        { "a loop end beyond the track is the track's end", 29.99, 1.0, 40.0, freeRunning, false, false, true, 160, { { 80, 8000 } }, 1.01 },
        { "no loop region: the whole track repeats", 29.99, 0, 0, freeRunning, false, false, true, 160, { { 79, 239999 }, { 80, 0 } }, 0.01 },
        { "seek beyond the end starts at the region's start", 100.0, 10, 20, freeRunning, false, false, false, 8, { { 0, 80000 } }, 10.001 },
        // The song's own length may lie a fraction of a sample beyond converted samples.
        { "seek to the song's length just past the samples ends there", (trackLength + 0.6) / rate, 0, 0, freeRunning, false, false, false, 8, { { 0, -1 } }, 30.0 },
        { "without loop the track end falls silent", 29.99, 0, 0, freeRunning, false, false, false, 160, { { 79, 239999 }, { 80, -1 }, { 159, -1 } }, 30.0 },
        { "a valid region without loop falls silent at its end", 19.99, 10, 20, freeRunning, false, false, false, 160, { { 79, 159999 }, { 80, -1 } }, 20.0 },
        { "a valid region with loop repeats", 19.99, 10, 20, freeRunning, false, false, true, 400, { { 79, 159999 }, { 240, 80160 } }, 10.04 },
        { "a host time beyond the end starts at the region's start", -1, 0, 0, hostAt (45.0), false, true, false, 8, { { 0, 0 } }, 0.001 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PlayerWithTrack fixture;
        auto& player = fixture.player;
        fixture.ask (c.seek, c.loopStart, c.loopEnd);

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
    player.setActive (0);
    EXPECT_EQ (player.loopEnd.load(), 2.0);
}

TEST (ReferencePlayerPlayback, WithoutLoopASeekBetweenTwoSamplesEndsInSilenceAtTheSongsLength)
{
    // A click in the waveform seeks to a time that rarely falls on a whole sample. The song plays on
    // from there, one sample after the other, and must end at its length and stay silent: it used to
    // run a fraction of a sample past the end, which the next block took for a seek beyond it and
    // started the song again.
    struct Case
    {
        const char* name;
        double seek, loopStart, loopEnd;
        double endSeconds; // where the sound stops
    };

    const Case cases[] = {
        { "a quarter sample", 29.9 + 0.25 / rate, 0, 0, 30.0 },
        { "half a sample", 29.5 + 0.5 / rate, 0, 0, 30.0 },
        { "nine tenths of the last sample", (trackLength - 1 + 0.9) / rate, 0, 0, 30.0 },
        { "a point of a 600 px strip", 25.0 * 587.0 / 600.0 + 4.0, 0, 0, 30.0 },
        { "within a region that ends before the song", 19.7 + 0.4 / rate, 10, 20, 20.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PlayerWithTrack fixture;
        auto& player = fixture.player;
        fixture.ask (c.seek, c.loopStart, c.loopEnd);

        const int firstIndex = (int) (c.seek * rate);
        const int soundingSamples = (int) std::lround (c.endSeconds * rate) - firstIndex;
        int expectedIndex = firstIndex, rendered = 0;

        // On to one second beyond the end, in blocks of a size that splits no case evenly.
        while (rendered < soundingSamples + (int) rate)
        {
            float left[333], right[333];
            player.render (left, right, 333, freeRunning, false, false, false);

            for (int i = 0; i < 333; ++i, ++rendered)
            {
                const int expected = rendered < soundingSamples ? expectedIndex++ : -1;
                ASSERT_EQ (indexOf (left[i], right[i]), expected) << "sample " << rendered;
            }
        }

        EXPECT_EQ (player.positionSeconds.load(), c.endSeconds);
    }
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
        const juce::SpinLock::ScopedLockType held (ReferencePlayerTestAccess::lock (player));
        std::fill (left, left + 32, 9.0f);
        player.render (left, right, 32, freeRunning, false, false, false);
    }

    for (int i = 0; i < 32; ++i)
        ASSERT_TRUE (left[i] == 0.0f && right[i] == 0.0f);

    EXPECT_EQ (player.positionSeconds.load(), position);
    EXPECT_EQ (player.seekSeconds.load(), 7.0);

    player.seekSeconds.store (-1.0);
    player.render (left, right, 32, freeRunning, false, false, false);
    EXPECT_EQ (indexOf (left[0], right[0]), 8032);

    // No active track, and no track at all.
    for (const int activeIndex : { -1, 1 })
    {
        player.active.store (activeIndex);
        std::fill (left, left + 32, 9.0f);
        player.render (left, right, 32, freeRunning, false, false, false);
        EXPECT_EQ (indexOf (left[0], right[0]), -1);
        EXPECT_EQ (indexOf (left[31], right[31]), -1);
    }

    ReferencePlayer empty;
    std::fill (left, left + 32, 9.0f);
    empty.render (left, right, 32, freeRunning, false, false, true);
    EXPECT_EQ (indexOf (left[0], right[0]), -1);
}

TEST (ReferencePlayerPlayback, NonFiniteRequestsNeverReadOutsideTheTrack)
{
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
            ASSERT_TRUE (index >= -1 && index < trackLength);
        }

        EXPECT_TRUE (std::isfinite (player.positionSeconds.load()));
    }
}

TEST (ReferencePlayerPlayback, TheLoopWrapBlendsTheRunOnIntoTheRegionsStart)
{
    PlayerWithTrack fixture;
    auto& player = fixture.player;
    player.loopStart.store (10.0);
    player.loopEnd.store (20.0);
    player.seekSeconds.store (19.99); // 80 samples before the region's end

    constexpr int fade = 160; // 20 ms at 8 kHz
    float left[400], right[400];
    player.render (left, right, 400, freeRunning, false, false, true);

    // Sample 80 + k: the run-on beyond the region (160000 + k) fades out along a half cosine while
    // the region's start (80000 + k) fades in; the time stays exact.
    for (int k = 0; k < fade; ++k)
    {
        const double weight = 0.5 - 0.5 * std::cos (3.14159265358979323846 * (k + 1) / fade);
        const double expected = valueOf (160000 + k) + weight * (valueOf (80000 + k) - valueOf (160000 + k));
        ASSERT_NEAR (left[80 + k], expected, 1e-6) << k;
        ASSERT_EQ (right[80 + k], -left[80 + k]) << k;
    }

    EXPECT_EQ (indexOf (left[80 + fade], right[80 + fade]), 80000 + fade);
}

namespace
{
    constexpr double toneRate = 48000.0;

    // The part of the output above 2 kHz (four second-order high passes) after the filters settled,
    // as a peak in dBFS. A steady tone of a few hundred hertz leaves nothing there; a jump does.
    double highPassedPeakDb (const std::vector<float>& signal)
    {
        juce::IIRFilter stages[4];
        for (auto& stage : stages)
            stage.setCoefficients (juce::IIRCoefficients::makeHighPass (toneRate, 2000.0));

        double peak = 1e-12;

        for (size_t i = 0; i < signal.size(); ++i)
        {
            auto x = signal[i];
            for (auto& stage : stages)
                x = stage.processSingleSampleRaw (x);

            if (i >= (size_t) (0.1 * toneRate))
                peak = std::max (peak, (double) std::abs (x));
        }

        return 20.0 * std::log10 (peak);
    }

    struct TonePlayer
    {
        TonePlayer()
        {
            player.setSampleRate (toneRate);
            for (const auto& [name, hz, phase] : { std::tuple { "a.wav", 220.0, 0.0 }, std::tuple { "b.wav", 330.0, 2.0 } })
            {
                const auto file = folder.file (name);
                EXPECT_TRUE (writeAudioFile (file, toneRate, 2, (int) toneRate * 3,
                                             [hz = hz, phase = phase] (int, int j) { return (float) (0.5 * std::sin (2.0 * 3.14159265358979323846 * hz * j / toneRate + phase)); }, 32));
                player.load (file);
                EXPECT_TRUE (waitForLoads (player));
            }
        }

        /** Renders seconds of output in blocks of 256 samples, calling between (block index) first. */
        std::vector<float> play (double seconds, bool loop, const std::function<void (int)>& between = {})
        {
            std::vector<float> left ((size_t) (seconds * toneRate)), right (left.size());

            for (size_t offset = 0, block = 0; offset < left.size(); offset += 256, ++block)
            {
                if (between)
                    between ((int) block);
                const int n = (int) std::min<size_t> (256, left.size() - offset);
                player.render (left.data() + offset, right.data() + offset, n, freeRunning, false, false, loop);
            }

            return left;
        }

        TemporaryFolder folder;
        ReferencePlayer player;
    };
} // namespace

TEST (ReferencePlayerPlayback, SwitchesAndLoopWrapsLeaveNoClickOnTones)
{
    // Before: a hard cut between the two songs, as the player made it until now.
    std::vector<float> hardCut ((size_t) toneRate);
    for (size_t i = 0; i < hardCut.size(); ++i)
        hardCut[i] = (float) (0.5 * std::sin (2.0 * 3.14159265358979323846 * (i < hardCut.size() / 2 ? 220.0 * i / toneRate : 330.0 * i / toneRate + 2.0)));
    const auto hardCutDb = highPassedPeakDb (hardCut);
    EXPECT_GT (hardCutDb, -60.0);

    {
        SCOPED_TRACE ("a track switch while listening");
        TonePlayer tones;
        tones.player.setActive (0);
        const auto output = tones.play (1.0, false, [&] (int block) { if (block == 94) tones.player.setActive (1); });
        const auto db = highPassedPeakDb (output);
        std::cout << "track switch, high-passed residual: hard cut " << hardCutDb << " dBFS, crossfaded " << db << " dBFS\n";
        EXPECT_LT (db, -70.0);
    }

    for (const auto& [start, end] : { std::pair { 0.3, 0.7123 }, std::pair { 1.01, 1.26 }, std::pair { 0.0, 0.0 } })
    {
        // 0 … 0: the whole song repeats; its tone holds whole periods, so it loops seamlessly by itself.
        SCOPED_TRACE ("a loop wrap from " + std::to_string (end) + " s to " + std::to_string (start) + " s");
        TonePlayer tones;
        tones.player.loopStart.store (start);
        tones.player.loopEnd.store (end);
        tones.player.seekSeconds.store (start);
        const auto output = tones.play (end > 0.0 ? 1.5 : 6.5, true);
        const auto db = highPassedPeakDb (output);
        std::cout << "loop wrap " << end << " -> " << start << " s, high-passed residual: " << db << " dBFS\n";

        EXPECT_LT (db, -70.0);
    }
}

TEST (ReferencePlayerPlayback, ASongWhoseFileHasGoneKeepsItsPitchThroughRateChanges)
{
    TemporaryFolder folder;
    const auto file = folder.file ("Ton.wav");
    ASSERT_TRUE (writeAudioFile (file, 48000.0, 2, 48000 * 4, sine (48000.0, 1000.0, 0.5f), 32));

    ReferencePlayer player;
    player.setSampleRate (48000.0);
    player.load (file);
    ASSERT_TRUE (waitForLoads (player));
    ASSERT_TRUE (file.deleteFile());

    // The frequency of the output at the player's rate, from its first and last rising zero crossings.
    const auto measuredHz = [&] (double rate, bool waitForConversion) {
        if (waitForConversion)
        {
            EXPECT_TRUE (waitForLoads (player));
        }

        const int n = (int) rate;
        std::vector<float> left ((size_t) n), right ((size_t) n);
        player.seekSeconds.store (1.0);
        player.render (left.data(), right.data(), n, freeRunning, false, false, false);

        double first = -1.0, last = -1.0;
        int crossings = 0;

        for (int i = 1; i < n; ++i)
        {
            if (left[(size_t) i - 1] < 0.0f && left[(size_t) i] >= 0.0f)
            {
                const double t = i - 1 + left[(size_t) i - 1] / (left[(size_t) i - 1] - left[(size_t) i]);
                first = first < 0.0 ? t : first;
                last = t;
                ++crossings;
            }
        }

        return (crossings - 1) / ((last - first) / rate);
    };

    for (const double rate : { 44100.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        player.setSampleRate (rate);
        EXPECT_NEAR (measuredHz (rate, false), 1000.0, 1.0); // while the conversion runs
        EXPECT_NEAR (measuredHz (rate, true), 1000.0, 1.0);  // converted from the samples held
        EXPECT_EQ (ReferencePlayerTestAccess::track (player, 0)->sampleRate, rate);
        EXPECT_EQ (player.numTracks(), 1);
        EXPECT_FALSE (player.lastError().contains ("kein lesbares Audioformat")) << player.lastError();
    }
}

TEST (ReferencePlayerPlayback, ASongWhoseFileBecameAPipeOrWasCutShortKeepsAllItHoldsThroughARateChange)
{
    TemporaryFolder folder;
    const auto piped = folder.file ("Rohr.wav");
    const auto cut = folder.file ("Kurz.wav");
    const int length = 48000 * 4;
    ASSERT_TRUE (writeAudioFile (piped, 48000.0, 2, length, sine (48000.0, 1000.0, 0.5f), 32));
    ASSERT_TRUE (writeAudioFile (cut, 48000.0, 2, length, sine (48000.0, 1000.0, 0.25f), 32));

    ReferencePlayer player;
    player.setSampleRate (48000.0);
    player.load (piped);
    player.load (cut);
    ASSERT_TRUE (waitForLoads (player));
    ASSERT_EQ (player.numTracks(), 2);

    // The file turns into a pipe (never opened: it could block for good); the other is now one second long.
    ASSERT_TRUE (piped.deleteFile());
    ASSERT_EQ (::mkfifo (piped.getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_TRUE (writeAudioFile (cut, 48000.0, 2, 48000, sine (48000.0, 1000.0, 0.25f), 32));

    player.setSampleRate (96000.0);
    ASSERT_TRUE (waitForLoads (player));
    ASSERT_EQ (player.numTracks(), 2);

    for (int k = 0; k < 2; ++k)
    {
        SCOPED_TRACE (k);
        const auto track = ReferencePlayerTestAccess::track (player, k);
        EXPECT_EQ (track->sampleRate, 96000.0);
        EXPECT_EQ (track->audio.getNumSamples(), referenceLoading::resampledLength (length, 0.5));
    }

    EXPECT_EQ (player.lastError(), juce::String());
}
