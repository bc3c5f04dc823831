#include "LoudnessSignals.h"
#include "dsp/LoudnessMeter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <vector>

namespace loudness_meter_test
{
using namespace loudness_signals;

namespace
{
// Runs a programme through a freshly prepared meter in host-sized chunks.
LoudnessMeter measure (const Stereo& s, double sampleRate, int chunk = 512)
{
    LoudnessMeter meter;
    meter.prepare (sampleRate);
    const int total = (int) s.left.size();
    for (int i = 0; i < total; i += chunk)
        meter.process (s.left.data() + i, s.right.data() + i, std::min (chunk, total - i));
    return meter;
}

double dbOf (double linear) { return 20.0 * std::log10 (linear); }

// Two meters hold the same measurement: every state, counter, histogram and readout is equal.
::testing::AssertionResult sameMeasurement (const LoudnessMeter& a, const LoudnessMeter& b)
{
    const auto equalArrays = [] (const auto& x, const auto& y) { return std::equal (std::begin (x), std::end (x), std::begin (y)); };
    const bool states = equalArrays (a.filterStates[0][0], b.filterStates[0][0]) && equalArrays (a.filterStates[0][1], b.filterStates[0][1])
                        && equalArrays (a.filterStates[1][0], b.filterStates[1][0]) && equalArrays (a.filterStates[1][1], b.filterStates[1][1]);
    const bool detectors = equalArrays (a.truePeakLeft.history, b.truePeakLeft.history) && equalArrays (a.truePeakRight.history, b.truePeakRight.history)
                           && a.truePeakLeft.writePosition == b.truePeakLeft.writePosition;
    const bool counters = a.blockSize == b.blockSize && a.samplesInBlock == b.samplesInBlock && a.blockCount == b.blockCount
                          && a.gatedBlockCount == b.gatedBlockCount && a.blockSum == b.blockSum;
    const bool statistics = equalArrays (a.blockEnergy, b.blockEnergy) && equalArrays (a.histogram, b.histogram)
                            && equalArrays (a.shortTermHistogram, b.shortTermHistogram);
    const bool readouts = a.momentaryLufs == b.momentaryLufs && a.shortTermLufs == b.shortTermLufs && a.integratedLufs == b.integratedLufs
                          && a.loudnessRange == b.loudnessRange && a.truePeak == b.truePeak;
    if (states && detectors && counters && statistics && readouts)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "states " << states << ", detectors " << detectors << ", counters " << counters
                                         << ", statistics " << statistics << ", readouts " << readouts << " (I " << a.integratedLufs
                                         << " vs " << b.integratedLufs << ")";
}

// The K-weighting filter coefficients at 48 kHz as ITU-R BS.1770 publishes them.
constexpr double publishedShelf[5] = { 1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241, 0.73248077421585 };
constexpr double publishedHighPass[5] = { 1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621 };

double publishedKWeightingGain (double hz)
{
    const std::complex<double> z1 = std::polar (1.0, -2.0 * pi * hz / 48000.0);
    const auto biquad = [&] (const double* c)
    { return (c[0] + c[1] * z1 + c[2] * z1 * z1) / (1.0 + c[3] * z1 + c[4] * z1 * z1); };
    return std::abs (biquad (publishedShelf) * biquad (publishedHighPass));
}
} // namespace

TEST (LoudnessMeter, KWeightingAt48kHzMatchesThePublishedCoefficients)
{
    LoudnessMeter meter;
    meter.prepare (48000.0);
    const LoudnessMeter::Biquad* stages[2] = { &meter.shelf, &meter.highPass };
    const double* published[2] = { publishedShelf, publishedHighPass };
    for (int s = 0; s < 2; ++s)
    {
        const double actual[5] = { stages[s]->b0, stages[s]->b1, stages[s]->b2, stages[s]->a1, stages[s]->a2 };
        for (int c = 0; c < 5; ++c)
            EXPECT_NEAR (actual[c], published[s][c], 1e-8) << "stage " << s << " coefficient " << c;
    }
    EXPECT_EQ (meter.blockSize, 4800);
}

TEST (LoudnessMeter, TonesAcrossTheBandMeasureTheirKWeightedLevel)
{
    // A stereo sine of peak A has the mean square A²·|K(f)|², loudness 20·log10(A·|K(f)|) − 0.691.
    // Frequencies with whole cycles per 100 ms block make every block's energy exact.
    for (double hz : { 20.0, 50.0, 100.0, 400.0, 1000.0, 3000.0, 10000.0, 20000.0 })
        for (double levelDbfs : { -6.0, -23.0, -40.0 })
        {
            const LoudnessMeter meter = measure (toneSequence (48000.0, hz, { { levelDbfs, 3.0 } }), 48000.0);
            const double expected = levelDbfs + dbOf (publishedKWeightingGain (hz)) - 0.691;
            EXPECT_NEAR (meter.momentaryLufs, expected, 0.01) << hz << " Hz at " << levelDbfs;
            EXPECT_NEAR (meter.shortTermLufs, expected, 0.01) << hz << " Hz at " << levelDbfs;
        }
}

TEST (LoudnessMeter, EbuSteadyAndSteppedTonesGiveTheirIntegratedLoudness)
{
    // 1 kHz stereo tones with the levels and durations of the EBU minimum-requirement sequences.
    struct Case
    {
        std::vector<Segment> segments;
        double expectedIntegrated;
    };
    const std::vector<Case> cases = {
        { { { -23.0, 20.0 } }, -23.0 },
        { { { -33.0, 20.0 } }, -33.0 },
        { { { -36.0, 10.0 }, { -23.0, 60.0 }, { -36.0, 10.0 } }, -23.0 },
        { { { -72.0, 10.0 }, { -36.0, 10.0 }, { -23.0, 60.0 }, { -36.0, 10.0 }, { -72.0, 10.0 } }, -23.0 },
        { { { -26.0, 20.0 }, { -20.0, 20.1 }, { -26.0, 20.0 } }, -23.0 },
    };
    for (double fs : { 44100.0, 48000.0 })
        for (size_t i = 0; i < cases.size(); ++i)
        {
            const LoudnessMeter meter = measure (toneSequence (fs, 1000.0, cases[i].segments), fs);
            EXPECT_NEAR (meter.integratedLufs, cases[i].expectedIntegrated, 0.1) << "case " << i + 1 << " at " << fs;
            const double last = cases[i].segments.back().levelDbfs;
            if (last > -70.0)
            {
                EXPECT_NEAR (meter.momentaryLufs, last, 0.1) << "case " << i + 1;
                EXPECT_NEAR (meter.shortTermLufs, last, 0.1) << "case " << i + 1;
            }
        }
}

TEST (LoudnessMeter, AlternatingTonesHoldMomentaryAndShortTermSteady)
{
    // A level pattern repeating with the window's own length gives the same mean in every window:
    // 1.34 s at −20 and 1.66 s at −30 dBFS for the 3 s window; 0.178 s and 0.222 s for the 400 ms one.
    struct Case
    {
        double loudSeconds, quietSeconds;
        bool shortTerm;
    };
    for (const Case c : { Case { 1.34, 1.66, true }, Case { 0.178, 0.222, false } })
    {
        std::vector<Segment> pattern;
        for (int i = 0; i < 8; ++i)
        {
            pattern.push_back ({ -20.0, c.loudSeconds });
            pattern.push_back ({ -30.0, c.quietSeconds });
        }
        const Stereo s = toneSequence (48000.0, 1000.0, pattern);
        LoudnessMeter meter;
        meter.prepare (48000.0);
        const int window = c.shortTerm ? 30 : 4;
        for (size_t i = 0; i + 4800 <= s.left.size(); i += 4800)
        {
            meter.process (s.left.data() + i, s.right.data() + i, 4800);
            if (meter.blockCount > window)
            {
                ASSERT_NEAR (c.shortTerm ? meter.shortTermLufs : meter.momentaryLufs, -23.0, 0.1) << "block " << meter.blockCount;
            }
        }
    }
}

TEST (LoudnessMeter, EbuLoudnessRangeSequences)
{
    struct Case
    {
        std::vector<Segment> segments;
        double expectedRange;
    };
    const std::vector<Case> cases = {
        { { { -20.0, 20.0 }, { -30.0, 20.0 } }, 10.0 },
        { { { -20.0, 20.0 }, { -15.0, 20.0 } }, 5.0 },
        { { { -40.0, 20.0 }, { -20.0, 20.0 } }, 20.0 },
        { { { -50.0, 20.0 }, { -35.0, 20.0 }, { -20.0, 20.0 }, { -35.0, 20.0 }, { -50.0, 20.0 } }, 15.0 },
    };
    for (double fs : { 44100.0, 48000.0 })
        for (size_t i = 0; i < cases.size(); ++i)
        {
            const LoudnessMeter meter = measure (toneSequence (fs, 1000.0, cases[i].segments), fs);
            EXPECT_NEAR (meter.loudnessRange, cases[i].expectedRange, 1.0) << "case " << i + 1 << " at " << fs;
        }
}

TEST (LoudnessMeter, EbuTruePeakTones)
{
    // Tones whose peaks fall between samples (quarter, sixth and eighth of the rate), and tones from
    // 20 Hz to 20 kHz, each faded in so its onset does not ring. Expected: the tone's own peak.
    struct Case
    {
        double hz, phase, peakDbfs;
    };
    const Case cases[] = {
        { 12000.0, 0.0, -6.0 },          { 12000.0, pi / 4.0, -6.0 }, { 8000.0, pi / 3.0, -6.0 },
        { 6000.0, 3.0 * pi / 8.0, -6.0 }, { 20.0, 0.1, 0.0 },         { 100.0, 0.2, -1.0 },
        { 1000.0, 0.3, -0.5 },            { 5000.0, 0.4, -3.0 },       { 10000.0, 0.5, -10.0 },
        { 15000.0, 0.6, -2.0 },           { 18000.0, 0.7, -1.0 },      { 20000.0, 0.8, -6.0 },
    };
    for (double fs : { 44100.0, 48000.0 })
        for (const Case& c : cases)
        {
            if (c.hz >= 0.45 * fs)
                continue;
            Stereo s = toneSequence (fs, c.hz, { { c.peakDbfs, 1.0 } }, c.phase);
            const size_t fade = (size_t) (0.05 * fs);
            for (size_t n = 0; n < fade; ++n)
            {
                const float w = (float) (0.5 - 0.5 * std::cos (pi * (double) n / (double) fade));
                s.left[n] *= w;
                s.right[n] *= w;
            }
            const double measured = dbOf (measure (s, fs).truePeak);
            EXPECT_LE (measured, c.peakDbfs + 0.2) << c.hz << " Hz at " << fs;
            EXPECT_GE (measured, c.peakDbfs - 0.4) << c.hz << " Hz at " << fs;
        }
}

TEST (LoudnessMeter, GatingAndRangeStartOnlyWhenEnoughBlocksHavePassed)
{
    const Stereo s = toneSequence (48000.0, 1000.0, { { -18.0, 5.0 } });
    LoudnessMeter meter;
    meter.prepare (48000.0);

    // Three blocks: momentary rises from the partial mean, nothing is gated yet.
    meter.process (s.left.data(), s.right.data(), 3 * 4800);
    EXPECT_EQ (meter.blockCount, 3);
    EXPECT_NEAR (meter.momentaryLufs, -18.0 + 10.0 * std::log10 (3.0 / 4.0), 0.05);
    EXPECT_EQ (meter.integratedLufs, -120.0f);
    EXPECT_EQ (meter.gatedBlockCount, 0);

    // A block that ends exactly with the call completes in it; a call of 0 samples changes nothing.
    meter.process (s.left.data() + 3 * 4800, s.right.data() + 3 * 4800, 4800);
    EXPECT_EQ (meter.blockCount, 4);
    EXPECT_EQ (meter.gatedBlockCount, 1);
    EXPECT_NEAR (meter.integratedLufs, -18.0, 0.1);
    const LoudnessMeter before = meter;
    meter.process (s.left.data(), s.right.data(), 0);
    EXPECT_TRUE (sameMeasurement (before, meter));

    // Loudness range of a rising level: 0 through the first 3 s, updated only every 10 blocks
    // from block 30 on (one short-term value alone gives no range yet).
    std::vector<Segment> ramp;
    for (int i = 0; i < 60; ++i)
        ramp.push_back ({ -40.0 + 0.5 * i, 0.1 });
    const Stereo rising = toneSequence (48000.0, 1000.0, ramp);
    meter.reset();
    float previousRange = 0.0f;
    for (int block = 1; block <= 60; ++block)
    {
        meter.process (rising.left.data() + (block - 1) * 4800, rising.right.data() + (block - 1) * 4800, 4800);
        int shortTermCount = 0;
        for (int count : meter.shortTermHistogram)
            shortTermCount += count;
        EXPECT_EQ (shortTermCount, std::max (0, block - 29)) << block;
        if (block <= 30 || block % 10 != 0)
            EXPECT_EQ (meter.loudnessRange, previousRange) << block;
        else
            EXPECT_GT (meter.loudnessRange, previousRange) << block;
        previousRange = meter.loudnessRange;
    }
    EXPECT_GT (previousRange, 5.0f);
}

TEST (LoudnessMeter, ResultsDoNotDependOnHowTheSignalIsCutIntoCalls)
{
    const Stereo s = musicLike (44100.0, 8.0, 3);
    const LoudnessMeter whole = measure (s, 44100.0, (int) s.left.size());
    for (int chunk : { 1, 7, 441, 4410, 4411 })
    {
        const LoudnessMeter cut = measure (s, 44100.0, chunk);
        EXPECT_TRUE (sameMeasurement (whole, cut)) << chunk;
    }
}

TEST (LoudnessMeter, ResetAndUnpreparedStates)
{
    const Stereo s = movingNoise (48000.0, 5.0, 11);
    LoudnessMeter meter = measure (s, 48000.0);
    ASSERT_GT (meter.integratedLufs, -70.0f);
    meter.reset();
    EXPECT_EQ (meter.momentaryLufs, -120.0f);
    EXPECT_EQ (meter.shortTermLufs, -120.0f);
    EXPECT_EQ (meter.integratedLufs, -120.0f);
    EXPECT_EQ (meter.loudnessRange, 0.0f);
    EXPECT_EQ (meter.truePeak, 0.0f);
    EXPECT_EQ (meter.blockSize, 4800);

    // After a reset the meter measures exactly as a fresh one.
    const int total = (int) s.left.size();
    for (int i = 0; i < total; i += 512)
        meter.process (s.left.data() + i, s.right.data() + i, std::min (512, total - i));
    const LoudnessMeter fresh = measure (s, 48000.0);
    EXPECT_TRUE (sameMeasurement (meter, fresh));

    // Constructed only: the K-weighting is zero, so it measures silence, but its true peak works.
    LoudnessMeter unprepared;
    unprepared.process (s.left.data(), s.right.data(), total);
    EXPECT_EQ (unprepared.momentaryLufs, -120.0f);
    EXPECT_EQ (unprepared.integratedLufs, -120.0f);
    EXPECT_EQ (unprepared.gatedBlockCount, 0);
    EXPECT_GT (unprepared.truePeak, 0.05f);
    EXPECT_EQ (unprepared.truePeak, fresh.truePeak);

    // Odd rates: the block is 100 ms rounded, at least one sample.
    LoudnessMeter odd;
    odd.prepare (22050.0);
    EXPECT_EQ (odd.blockSize, 2205);
    odd.prepare (5.0);
    EXPECT_EQ (odd.blockSize, 1);
}

TEST (LoudnessMeter, NonFiniteSamplesNeverReachTheReadouts)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (float bad : { nan, inf, -inf })
    {
        Stereo s = toneSequence (48000.0, 1000.0, { { -20.0, 6.0 } });
        for (size_t n = 48000; n < 48010; ++n)
            s.left[n] = bad;
        s.right[96000] = bad;

        LoudnessMeter meter;
        meter.prepare (48000.0);
        const int total = (int) s.left.size();
        for (int i = 0; i < total; i += 480)
        {
            meter.process (s.left.data() + i, s.right.data() + i, std::min (480, total - i));
            for (float readout : { meter.momentaryLufs, meter.shortTermLufs, meter.integratedLufs, meter.loudnessRange, meter.truePeak })
                ASSERT_TRUE (std::isfinite (readout)) << bad << " at " << i;
        }
        // The meter keeps measuring the music around the broken samples.
        EXPECT_NEAR (meter.momentaryLufs, -20.0, 0.1);
        EXPECT_NEAR (meter.integratedLufs, -20.0, 0.1);
        // (The gap left by the broken samples rings a little between samples.)
        EXPECT_GE (dbOf (meter.truePeak), -20.1);
        EXPECT_LE (dbOf (meter.truePeak), -18.0);

        // And a reset brings it back to exactly a fresh meter's state.
        meter.reset();
        const Stereo clean = toneSequence (48000.0, 1000.0, { { -20.0, 2.0 } });
        for (int i = 0; i < (int) clean.left.size(); i += 512)
            meter.process (clean.left.data() + i, clean.right.data() + i, std::min (512, (int) clean.left.size() - i));
        const LoudnessMeter fresh = measure (clean, 48000.0);
        EXPECT_TRUE (sameMeasurement (meter, fresh));
    }
}

TEST (LoudnessMeter, TheChannelsAreWeightedApartEachAsItsOwnBiquadChain)
{
    // Different noise on each channel, one call shorter than a block: the block's running sum
    // equals the K-weighting run channel by channel in plain double arithmetic, to the last bit.
    LoudnessMeter meter;
    meter.prepare (44100.0);
    std::vector<float> left (3000), right (3000);
    std::uint32_t state = 3;
    for (size_t n = 0; n < left.size(); ++n)
    {
        state = state * 1664525u + 1013904223u;
        left[n] = (float) ((double) state / 4294967296.0 - 0.5);
        right[n] = 0.25f * left[(n * 7) % left.size()] - 0.1f;
    }
    meter.process (left.data(), right.data(), (int) left.size());

    const auto biquad = [] (const LoudnessMeter::Biquad& f, double* s, double x)
    {
        const double y = f.b0 * x + s[0];
        s[0] = f.b1 * x - f.a1 * y + s[1];
        s[1] = f.b2 * x - f.a2 * y;
        return y;
    };
    double states[2][2][2] {};
    double sum = 0.0;
    for (size_t n = 0; n < left.size(); ++n)
    {
        const double yl = biquad (meter.highPass, states[0][1], biquad (meter.shelf, states[0][0], left[n]));
        const double yr = biquad (meter.highPass, states[1][1], biquad (meter.shelf, states[1][0], right[n]));
        sum += yl * yl + yr * yr;
    }
    EXPECT_EQ (meter.blockSum, sum);
    for (int c = 0; c < 2; ++c)
        for (int stage = 0; stage < 2; ++stage)
            for (int k = 0; k < 2; ++k)
                EXPECT_EQ (meter.filterStates[c][stage][k], states[c][stage][k]) << c << stage << k;
}
} // namespace loudness_meter_test
