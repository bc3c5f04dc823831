#include "LoudnessSignals.h"
#include "dsp/MaximizerLookahead.h"
#include "dsp/MaximizerModule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace maximizer_module_test
{
using loudness_signals::Stereo;

namespace
{
constexpr double pi = 3.14159265358979323846;

double fromDb (double db) { return std::pow (10.0, db / 20.0); }

// Runs the module over a whole programme in chunks of the given size (as the processor does)
// and returns the smallest gain reduction any chunk reported.
float runInChunks (MaximizerModule& module, Stereo& s, const MaximizerParams& params, int chunk = 512)
{
    float smallest = 0.0f;
    const int total = (int) s.left.size();
    for (int i = 0; i < total; i += chunk)
        smallest = std::min (smallest, module.process (s.left.data() + i, s.right.data() + i, std::min (chunk, total - i), params));
    return smallest;
}

Stereo constant (double left, double right, int count)
{
    return { std::vector<float> ((size_t) count, (float) left), std::vector<float> ((size_t) count, (float) right) };
}

Stereo scaled (Stereo s, double gain)
{
    for (float& v : s.left)
        v = (float) (v * gain);
    for (float& v : s.right)
        v = (float) (v * gain);
    return s;
}

double peakOf (const Stereo& s)
{
    double peak = 0.0;
    for (size_t i = 0; i < s.left.size(); ++i)
        peak = std::max ({ peak, (double) std::fabs (s.left[i]), (double) std::fabs (s.right[i]) });
    return peak;
}

// A quiet music-like programme whose peaks sit at peakDbfs.
Stereo quietMusic (double rate, double seconds, double peakDbfs)
{
    const Stereo s = loudness_signals::musicLike (rate, seconds, 3);
    return scaled (s, fromDb (peakDbfs) / peakOf (s));
}

MaximizerParams transparent (double ceilingDb)
{
    MaximizerParams p;
    p.ceilingDb = (float) ceilingDb;
    p.mode = 0;
    p.truePeak = false;
    p.transientsPercent = 0.0f;
    return p;
}
} // namespace

TEST (SlidingMinimum, MatchesTheBruteForceMinimumOnRandomRunsAndSlopes)
{
    // Long rising runs fill the window completely (nothing leaves at the tail); falling runs and
    // plateaus empty it; noise mixes both.
    loudness_signals::Noise noise (17);
    std::vector<float> values;
    while (values.size() < 20000)
    {
        const int kind = (int) ((noise.next() + 1.0) * 2.0);
        const int length = 1 + (int) ((noise.next() + 1.0) * 150.0);
        float v = (float) noise.next();
        for (int i = 0; i < length; ++i)
        {
            if (kind == 0)
                v += 0.001f; // rising
            else if (kind == 1)
                v -= 0.001f; // falling
            else if (kind == 2)
                v = (float) noise.next();
            values.push_back (v); // kind 3: plateau
        }
    }

    for (const int window : { 1, 2, 9, 67, 73, 145 })
    {
        SlidingMinimum minimum;
        minimum.prepare (window);
        const std::int64_t firstIndex = 5'000'000'000LL; // indices beyond 32 bits, as after a long session
        for (size_t n = 0; n < values.size(); ++n)
        {
            const size_t from = n + 1 >= (size_t) window ? n + 1 - (size_t) window : 0;
            const float expected = *std::min_element (values.begin() + (long) from, values.begin() + (long) n + 1);
            ASSERT_EQ (minimum.push (values[n], firstIndex + (std::int64_t) n), expected) << "window " << window << ", sample " << n;
        }
    }
}

TEST (MaximizerModule, WithoutReductionTheOutputIsTheInputDelayedByItsLatency)
{
    // The delay is the band limit's 32 samples, the 24 of the true-peak alignment and the
    // look-ahead (1.5 ms, at least 8 samples): what the processor reports as its latency.
    struct Case
    {
        double rate;
        int delay;
    };
    const Case rates[] = { { 4000.0, 64 }, { 8000.0, 68 }, { 44100.0, 122 }, { 48000.0, 128 }, { 96000.0, 200 } };
    for (const Case& r : rates)
    {
        ASSERT_EQ (maximizerLatencySamples (r.rate), r.delay);
        // Peaks more than 12 dB below the ceiling of −1 dB, where the band limit stays out.
        const Stereo input = quietMusic (r.rate, 0.5, -13.5);
        for (int mode = 0; mode < 4; ++mode)
            for (const bool truePeak : { false, true })
                for (const bool on : { true, false })
                {
                    MaximizerModule module;
                    module.prepare (r.rate);
                    MaximizerParams p;
                    p.mode = mode;
                    p.truePeak = truePeak;
                    p.on = on;
                    p.gainDb = on ? 0.0f : 12.0f; // switched off, the gain does not apply
                    Stereo s = input;
                    // Odd chunk sizes: the rings must not care where a block ends.
                    const float reduction = runInChunks (module, s, p, 37 + 100 * mode);
                    const std::string what = std::to_string ((int) r.rate) + " Hz, mode " + std::to_string (mode)
                                             + (truePeak ? ", true peak" : "") + (on ? ", on" : ", off");
                    EXPECT_EQ (reduction, 0.0f) << what;
                    for (size_t n = 0; n < s.left.size(); ++n)
                    {
                        const float expectedLeft = n < (size_t) r.delay ? 0.0f : input.left[n - (size_t) r.delay];
                        const float expectedRight = n < (size_t) r.delay ? 0.0f : input.right[n - (size_t) r.delay];
                        ASSERT_EQ (s.left[n], expectedLeft) << what << ", sample " << n;
                        ASSERT_EQ (s.right[n], expectedRight) << what << ", sample " << n;
                    }
                }
    }
}

TEST (MaximizerModule, NearTheTruePeakCeilingTheLastPercentBelowNyquistIsCut)
{
    // A tone at 49.5 % of the rate (where no short detector sees a component's phase) next to one
    // at 30 %, the pair peaking 5 dB below the ceiling (samples near it), or 15 dB below it with the
    // top tone alone at −22 dBFS (more than the last percent may carry unfiltered, 30 dB below the
    // ceiling): in true-peak mode the band limit engages, the top tone loses more than 30 dB and the
    // other keeps its level within 0.03 dB. 39 dB below the ceiling, or in sample-peak mode, both
    // pass untouched.
    const double rate = 48000.0;
    const auto amplitudeAt = [rate] (const std::vector<float>& x, double share)
    {
        // Least squares over the last half second.
        double ss = 0, cc = 0, sc = 0, ys = 0, yc = 0;
        for (size_t n = x.size() - (size_t) (rate / 2); n < x.size(); ++n)
        {
            const double w = 2.0 * pi * share * (double) n, sn = std::sin (w), cs = std::cos (w);
            ss += sn * sn, cc += cs * cs, sc += sn * cs, ys += x[n] * sn, yc += x[n] * cs;
        }
        const double det = ss * cc - sc * sc;
        return std::hypot ((ys * cc - yc * sc) / det, (yc * ss - ys * sc) / det);
    };
    for (const double levelDb : { -6.0, -16.0, -40.0 })
        for (const bool truePeak : { true, false })
        {
            const double each = fromDb (levelDb) / 2.0;
            Stereo s = constant (0.0, 0.0, (int) rate);
            for (size_t n = 0; n < s.left.size(); ++n)
                s.left[n] = s.right[n] = (float) (each * (std::cos (2.0 * pi * 0.495 * (double) n + 0.7) + std::cos (2.0 * pi * 0.3 * (double) n)));
            MaximizerModule module;
            module.prepare (rate);
            MaximizerParams p = transparent (-1.0);
            p.truePeak = truePeak;
            EXPECT_EQ (runInChunks (module, s, p), 0.0f);
            const bool cut = truePeak && levelDb > -30.0;
            const std::string what = std::to_string ((int) levelDb) + " dBFS" + (truePeak ? ", true peak" : ", sample peak");
            EXPECT_NEAR (amplitudeAt (s.left, 0.3), each, each * (cut ? 0.0035 : 1e-6)) << what;
            if (cut)
                EXPECT_LT (amplitudeAt (s.left, 0.495), each * fromDb (-30.0)) << what;
            else
                EXPECT_NEAR (amplitudeAt (s.left, 0.495), each, each * 1e-6) << what;
        }
}

TEST (MaximizerModule, AfterSwitchingOffItGlidesBackToThePlainDelay)
{
    const double rate = 48000.0;
    const int delay = maximizerLatencySamples (48000.0);
    MaximizerModule module;
    module.prepare (rate);
    MaximizerParams p;
    p.gainDb = 12.0f;
    p.character = 0.0f;
    p.mode = 3;
    Stereo loud = quietMusic (rate, 1.0, -1.0);
    EXPECT_LT (runInChunks (module, loud, p), -1.0f);

    // Off: the input gain glides back to 1 (0.2 % per sample) and the limiter releases.
    p.on = false;
    const Stereo input = quietMusic (rate, 1.0, 6.0); // above full scale: off means no clamp
    Stereo s = input;
    EXPECT_EQ (runInChunks (module, s, p), 0.0f);
    for (size_t n = 12000; n < s.left.size(); ++n)
    {
        ASSERT_EQ (s.left[n], input.left[n - delay]) << n;
        ASSERT_EQ (s.right[n], input.right[n - delay]) << n;
    }
    EXPECT_GT (peakOf (s), 1.5);
}

TEST (MaximizerModule, PassesAudioUnchangedBeforePrepareAndAfterItsChannelsAreFreed)
{
    const Stereo input = quietMusic (48000.0, 0.1, 3.0);
    MaximizerParams p;
    p.gainDb = 10.0f;

    MaximizerModule fresh;
    Stereo s = input;
    EXPECT_EQ (runInChunks (fresh, s, p), 0.0f);
    EXPECT_EQ (s.left, input.left);
    EXPECT_EQ (s.right, input.right);

    MaximizerModule freed;
    freed.prepare (48000.0);
    freed.destroyChannels();
    s = input;
    EXPECT_EQ (runInChunks (freed, s, p), 0.0f);
    EXPECT_EQ (s.left, input.left);
    EXPECT_EQ (s.right, input.right);
}

TEST (MaximizerModule, NonFiniteInputIsTakenAsSilence)
{
    // NaN and infinities anywhere in the input: the module behaves exactly as if those samples
    // were zero, so nothing non-finite reaches its states or its output, on or off.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const bool on : { true, false })
        for (const bool truePeak : { true, false })
        {
            Stereo withBad = quietMusic (48000.0, 0.3, 2.0);
            Stereo withZeros = withBad;
            const size_t bad[] = { 5, 400, 401, 402, 3000, 7777, 7778 };
            for (size_t i = 0; i < std::size (bad); ++i)
            {
                const float value = i % 3 == 0 ? nan : (i % 3 == 1 ? inf : -inf);
                withBad.left[bad[i]] = value;
                withBad.right[bad[i] + 3] = value;
                withZeros.left[bad[i]] = 0.0f;
                withZeros.right[bad[i] + 3] = 0.0f;
            }
            MaximizerParams p;
            p.on = on;
            p.truePeak = truePeak;
            p.gainDb = 6.0f;
            p.transientsPercent = 60.0f;
            MaximizerModule a, b;
            a.prepare (48000.0);
            b.prepare (48000.0);
            runInChunks (a, withBad, p);
            runInChunks (b, withZeros, p);
            EXPECT_EQ (withBad.left, withZeros.left) << "on " << on << ", true peak " << truePeak;
            EXPECT_EQ (withBad.right, withZeros.right) << "on " << on << ", true peak " << truePeak;
            if (on)
            {
                EXPECT_LE (peakOf (withBad), (float) fromDb (-1.0));
            }
        }
}

TEST (MaximizerModule, GainRampsDownOverTheLookaheadSoThePeakLeavesExactlyAtTheCeiling)
{
    // A steady level with one loud sample on the left. The required gain r enters the window 24
    // samples after the sample (the alignment), every one of the lookahead + 1 windows that
    // contain it yields r, and the moving average over them ramps the gain down linearly:
    // k samples before the peak leaves, the gain is 1 − (L + 1 − k)/(L + 1)·(1 − r).
    // The right channel follows by the stereo link: r' = 1 + (r − 1)·link.
    const double rate = 48000.0;
    const int lookahead = 72, delay = maximizerLatencySamples (rate), peakAt = 1000;
    const double level = 0.1, spike = 2.0, ceiling = fromDb (-6.0);
    const double r = ceiling / (double) (float) spike;
    for (const double link : { 0.0, 0.5, 1.0 })
    {
        Stereo s = constant (level, level, 3000);
        s.left[peakAt] = (float) spike;
        MaximizerModule module;
        module.prepare (rate);
        MaximizerParams p = transparent (-6.0);
        p.linkPercent = (float) (100.0 * link);
        runInChunks (module, s, p);

        const double rightRequired = 1.0 + (r - 1.0) * link;
        for (int k = 0; k <= lookahead + 4; ++k)
        {
            const size_t n = (size_t) (peakAt + delay - k);
            const double covered = std::max (0, lookahead + 1 - k) / (double) (lookahead + 1);
            const double leftGain = 1.0 - covered * (1.0 - r);
            const double rightGain = 1.0 - covered * (1.0 - rightRequired);
            const double leftInput = k == 0 ? spike : level;
            EXPECT_NEAR (s.left[n], leftGain * leftInput, 2e-6) << "link " << link << ", " << k << " before the peak";
            EXPECT_NEAR (s.right[n], rightGain * level, 2e-6) << "link " << link << ", " << k << " before the peak";
        }
        if (link == 0.0)
        {
            for (size_t n = delay; n < s.right.size(); ++n)
                ASSERT_EQ (s.right[n], (float) level) << "unlinked right channel, sample " << n;
        }
    }
}

TEST (MaximizerModule, HoldsSteadyTonesAtTheCeilingAndReportsTheReduction)
{
    // A 1 kHz sine at 48 kHz has a sample on every crest, so its sample peak is its amplitude.
    struct Case
    {
        double ceilingDb, amplitude, expectedPeak, expectedReductionDb;
    };
    const Case cases[] = {
        { -3.0, fromDb (3.0), fromDb (-3.0), -6.0 },  // 6 dB above the ceiling
        { -1.0, 0.01, 0.01, 0.0 },                     // far below: nothing to do
        { 1.0, fromDb (3.0), 1.0, -3.0 },              // a ceiling above 0 dBFS is 0 dBFS
        { 0.0, 1e4, 1.0, -60.0 },                      // 80 dB of reduction reads −60
    };
    for (const Case& c : cases)
    {
        const double rate = 48000.0;
        Stereo s = constant (0.0, 0.0, 24000);
        for (size_t n = 0; n < s.left.size(); ++n)
            s.left[n] = s.right[n] = (float) (c.amplitude * std::cos (2.0 * pi * 1000.0 * (double) n / rate));
        MaximizerModule module;
        module.prepare (rate);
        const MaximizerParams p = transparent (c.ceilingDb);
        float lastReduction = 0.0f;
        for (size_t i = 0; i < s.left.size(); i += 480)
            lastReduction = module.process (s.left.data() + i, s.right.data() + i, 480, p);

        const Stereo tail { std::vector<float> (s.left.end() - 4800, s.left.end()), std::vector<float> (s.right.end() - 4800, s.right.end()) };
        EXPECT_NEAR (peakOf (tail), c.expectedPeak, 1e-5 * c.expectedPeak) << "ceiling " << c.ceilingDb << ", amplitude " << c.amplitude;
        EXPECT_NEAR (lastReduction, c.expectedReductionDb, 0.01) << "ceiling " << c.ceilingDb << ", amplitude " << c.amplitude;
        EXPECT_EQ (module.gainReductionDb, lastReduction);
    }
}

TEST (MaximizerModule, ReleaseFollowsCharacterModeAndDepth)
{
    // After a single loud sample the gain recovers as 1 − (1 − r)·c^n, and the moving average
    // keeps the ratio c. c = exp(−1/(T·fs)) with T = 3 ms · 200^(character/10) · the mode's
    // multiplier {1.6, 1.0, 0.45, 0.12}, four times longer while the gain is below 0.7. (The
    // clippers keep single peaks within a few dB, so only Transparent reduces that deep.)
    struct Case
    {
        float character;
        int mode;
        double spike, releaseMs;
        int span; // samples between the two measurements
    };
    const double atCharacter5 = 3.0 * std::sqrt (200.0);
    const Case cases[] = {
        { 10.0f, 0, 1.25, 600.0 * 1.6, 4800 },         // 960 ms
        { 10.0f, 0, 1.0 / 0.3, 4.0 * 600.0 * 1.6, 4800 }, // deep reduction: 3840 ms
        { 0.0f, 3, 1.25, 3.0 * 0.12, 20 },             // 0.36 ms
        { 5.0f, 1, 1.25, atCharacter5, 1000 },
        { 5.0f, 2, 1.25, 0.45 * atCharacter5, 1000 },
        { 5.0f, 0, 2.0, 4.0 * 1.6 * atCharacter5, 1000 }, // deep
    };
    const double rate = 48000.0;
    const int lookahead = 72, peakAt = 500;
    const double level = 0.05;
    for (const Case& c : cases)
    {
        Stereo s = constant (level, level, 12000);
        s.left[peakAt] = s.right[peakAt] = (float) c.spike;
        MaximizerModule module;
        module.prepare (rate);
        MaximizerParams p = transparent (0.0);
        p.character = c.character;
        p.mode = c.mode;
        runInChunks (module, s, p);

        // The release starts once the window has passed the peak; measure once the average
        // covers only released gains.
        const size_t from = (size_t) (peakAt + maximizerLatencySamples (rate) + lookahead + 2);
        const double before = 1.0 - s.left[from] / level;
        const double after = 1.0 - s.left[from + (size_t) c.span] / level;
        const double expectedLog = -c.span / (c.releaseMs * 0.001 * rate);
        EXPECT_NEAR (std::log (after / before), expectedLog, 0.005 * std::fabs (expectedLog))
            << "character " << c.character << ", mode " << c.mode << ", spike " << c.spike;
        EXPECT_EQ (s.left[from], s.right[from]);
    }
}

TEST (MaximizerModule, ClipperFollowsTheModesKneeBeforeTheLimiter)
{
    // A steady level through the saturating clipper: unchanged up to 0.7·knee, then
    // clipStart + (knee − clipStart)·tanh((|x| − clipStart)/(knee − clipStart)), with the knee
    // 2.5, 1.2 and 0.3 dB above the ceiling for Ausgewogen, Druckvoll and Clipper; Transparent
    // does not clip. Levels whose clipped value stays under the ceiling need no limiting.
    struct Case
    {
        int mode;
        double levelOverCeiling;
    };
    const Case cases[] = { { 0, 0.95 }, { 1, 0.9 }, { 1, 0.96 }, { 1, -0.99 }, { 2, 0.7 }, { 2, 0.85 },
                           { 2, -0.92 }, { 3, 0.5 }, { 3, 0.8 }, { 3, 1.1 }, { 3, -1.15 } };
    const double kneeDb[] = { 99.0, 2.5, 1.2, 0.3 };
    const double ceiling = fromDb (-1.0);
    for (const Case& c : cases)
    {
        const double input = c.levelOverCeiling * ceiling;
        double expected = input;
        if (c.mode > 0)
        {
            const double knee = fromDb (kneeDb[c.mode]) * ceiling, start = 0.7 * knee;
            if (std::fabs (input) > start)
                expected = std::copysign (start + (knee - start) * std::tanh ((std::fabs (input) - start) / (knee - start)), input);
        }
        ASSERT_LT (std::fabs (expected), ceiling);

        Stereo s = constant (input, -input, 2000);
        MaximizerModule module;
        module.prepare (48000.0);
        MaximizerParams p = transparent (-1.0);
        p.mode = c.mode;
        EXPECT_EQ (runInChunks (module, s, p), 0.0f) << "mode " << c.mode << ", level " << c.levelOverCeiling;
        EXPECT_NEAR (s.left.back(), expected, 1e-6) << "mode " << c.mode << ", level " << c.levelOverCeiling;
        EXPECT_NEAR (s.right.back(), -expected, 1e-6) << "mode " << c.mode << ", level " << c.levelOverCeiling;
    }
}

TEST (MaximizerModule, TransientEmphasisLiftsAttacksPerChannel)
{
    // Each channel's own transient detector, fed the level and 0.6 · the transient share (which
    // glides there from 0 by 0.2 % per sample at 48 kHz), gives the emphasis in dB; only its
    // positive part is applied. Steps up (attacks) are lifted, steps down and steady levels pass
    // as they are.
    const double rate = 48000.0;
    const int delay = maximizerLatencySamples (48000.0), length = 9000;
    for (const float transients : { 30.0f, 100.0f })
    {
        Stereo input = constant (0.0, 0.0, length);
        for (int n = 0; n < length; ++n)
        {
            input.left[(size_t) n] = n < 100 ? 0.0f : (n < 4000 ? 0.05f : 0.0125f);
            input.right[(size_t) n] = n < 2500 ? 0.0f : (n < 6000 ? -0.02f : -0.005f);
        }
        MaximizerModule module;
        module.prepare (rate);
        MaximizerParams p = transparent (0.0);
        p.transientsPercent = transients;
        Stereo s = input;
        runInChunks (module, s, p);

        TransientDetector reference[2];
        bool sawLift = false;
        for (int c = 0; c < 2; ++c)
        {
            reference[c].prepare (rate);
            const std::vector<float>& in = c == 0 ? input.left : input.right;
            const std::vector<float>& out = c == 0 ? s.left : s.right;
            double weight = 0.0;
            for (int n = 0; n + delay < length; ++n)
            {
                weight += (0.6 * (transients * 0.01) - weight) * (96.0 / rate);
                const float t = reference[c].process (std::fabs ((double) in[(size_t) n]), (float) weight);
                sawLift = sawLift || t > 1.0f;
                const double expected = in[(size_t) n] * std::pow (10.0, std::max (t, 0.0f) * 0.05);
                ASSERT_NEAR (out[(size_t) (n + delay)], expected, 1e-6 * std::fabs (expected) + 1e-9)
                    << "transients " << transients << ", channel " << c << ", sample " << n;
            }
        }
        EXPECT_TRUE (sawLift);
    }
}

TEST (MaximizerModule, StartsAtTheSetGainAfterPrepareAndAfterReset)
{
    // A bounce that opens on a downbeat gets the whole gain from its first sample: a −20 dBFS
    // tone with +12 dB comes out 12 dB louder (within 0.1 dB) from the first sample on, after
    // prepare and after a reset that follows a second of playing.
    const double rate = 48000.0, amplitude = fromDb (-20.0), gain = fromDb (12.0);
    const int delay = maximizerLatencySamples (rate);
    const auto tone = [&] (int count)
    {
        Stereo s = constant (0.0, 0.0, count);
        for (int n = 0; n < count; ++n)
            s.left[(size_t) n] = s.right[(size_t) n] = (float) (amplitude * std::sin (2.0 * pi * 1000.0 * n / rate));
        return s;
    };
    for (const bool afterReset : { false, true })
    {
        MaximizerModule module;
        module.prepare (rate);
        MaximizerParams p = transparent (-1.0);
        p.gainDb = 12.0f;
        p.truePeak = true;
        if (afterReset)
        {
            Stereo before = tone ((int) rate);
            runInChunks (module, before, p);
            module.reset();
        }
        const Stereo input = tone (delay + 64);
        Stereo s = input;
        runInChunks (module, s, p);
        for (int n = 0; n < 64; ++n)
            ASSERT_NEAR (s.left[(size_t) (delay + n)], gain * input.left[(size_t) n], (fromDb (0.1) - 1.0) * gain * amplitude)
                << (afterReset ? "after reset" : "after prepare") << ", sample " << n;
    }
}

TEST (MaximizerModule, InputGainGlidesToItsTarget)
{
    // Once the gain is changed, the input gain moves 0.2 % of the way to its new target per
    // sample, before the sample is used: k samples after a change from 1 to G it is
    // G + (1 − G)·0.998^k.
    const double rate = 48000.0, level = 0.01;
    const int delay = maximizerLatencySamples (48000.0), before = 1000;
    for (const float gainDb : { 12.0f, 24.0f })
    {
        Stereo s = constant (level, -level, before + 6000);
        MaximizerModule module;
        module.prepare (rate);
        MaximizerParams p = transparent (0.0);
        module.process (s.left.data(), s.right.data(), before, p);
        p.gainDb = gainDb;
        module.process (s.left.data() + before, s.right.data() + before, 6000, p);
        const double target = fromDb (gainDb);
        for (int n = 0; n + delay < 6000; n += 97)
        {
            const double expected = level * (target + (1.0 - target) * std::pow (0.998, n + 1));
            ASSERT_NEAR (s.left[(size_t) (before + n + delay)], expected, 2e-5 * expected) << "gain " << gainDb << ", sample " << n;
            ASSERT_NEAR (s.right[(size_t) (before + n + delay)], -expected, 2e-5 * expected) << "gain " << gainDb << ", sample " << n;
        }
    }
}

TEST (MaximizerModule, GivesTheSameBitsAtEveryBlockSize)
{
    // Music driven into the ceiling in every mode with true peak on (band limit, both detectors,
    // clipper, transient emphasis all at work), in blocks of 1, 31, 64, 100, 512 and 4096 samples
    // and in a seeded random sequence: every render is the same, bit for bit.
    const double rate = 44100.0;
    const Stereo input = quietMusic (rate, 1.5, 0.0);
    for (int mode = 0; mode < 4; ++mode)
    {
        MaximizerParams p;
        p.gainDb = 9.0f;
        p.mode = mode;
        p.transientsPercent = 40.0f;
        const auto render = [&] (const std::vector<int>& sizes)
        {
            MaximizerModule module;
            module.prepare (rate);
            Stereo s = input;
            size_t at = 0;
            for (size_t k = 0; at < s.left.size(); ++k)
            {
                const int n = (int) std::min<size_t> ((size_t) sizes[k % sizes.size()], s.left.size() - at);
                module.process (s.left.data() + at, s.right.data() + at, n, p);
                at += (size_t) n;
            }
            return s;
        };
        const Stereo reference = render ({ 512 });
        ASSERT_LT (peakOf (reference), fromDb (-0.99));
        std::vector<int> randomSizes;
        std::uint32_t state = 99;
        for (int k = 0; k < 200; ++k)
        {
            state = state * 1664525u + 1013904223u;
            randomSizes.push_back (1 + (int) (state >> 23));
        }
        for (const std::vector<int>& sizes : { std::vector<int> { 1 }, { 31 }, { 64 }, { 100 }, { 4096 }, randomSizes })
        {
            const Stereo s = render (sizes);
            ASSERT_EQ (s.left, reference.left) << "mode " << mode << ", blocks of " << sizes.front();
            ASSERT_EQ (s.right, reference.right) << "mode " << mode << ", blocks of " << sizes.front();
        }
    }
}
} // namespace maximizer_module_test
