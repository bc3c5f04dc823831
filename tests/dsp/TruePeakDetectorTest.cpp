#include "EveryTarget.h"
#include "TruePeakReference.h"
#include "dsp/TruePeakDetector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace true_peak_detector_test
{
namespace
{
constexpr double pi = 3.14159265358979323846;
using true_peak_reference::besselI0;

// The interpolating kernel as ideal mathematics: a sinc with a Kaiser window (beta 5) of
// half-width 24 samples, at an offset of t samples.
double windowedSinc (double t)
{
    const double sinc = t == 0.0 ? 1.0 : std::sin (pi * t) / (pi * t);
    const double u = t / 24.0;
    return sinc * besselI0 (5.0 * std::sqrt (std::max (1.0 - u * u, 0.0))) / besselI0 (5.0);
}

double dbOf (double linear) { return 20.0 * std::log10 (linear); }
} // namespace

TEST (TruePeakDetector, ImpulseTracesTheSharpKernelAndPeaksTwentyFourSamplesLater)
{
    ASSERT_EQ (TruePeakDetector::delaySamples, 24);
    TruePeakDetector detector (TruePeakKernel::sharp);
    for (int n = 0; n < 52; ++n)
    {
        const float out = detector.process (n == 0 ? 1.0f : 0.0f);
        double expected = 0.0;
        if (n < TruePeakDetector::taps)
            for (int p = 0; p < 4; ++p)
                expected = std::max (expected, std::abs (windowedSinc (n - 24 + p / 4.0)));
        EXPECT_NEAR (out, expected, 1e-6) << "sample " << n;
        if (n == 24)
            EXPECT_EQ (out, 1.0f);
        else
            EXPECT_LT (out, 1.0f);
    }
}

TEST (TruePeakDetector, FindsPeaksBetweenSamples)
{
    // Sines whose peaks fall between samples: the sample peak lies well below the true peak.
    struct Case
    {
        double cyclesPerSample, phase, samplePeakDb;
    };
    const Case cases[] = {
        { 0.25, pi / 4.0, -3.0103 },           // quarter rate, peaks exactly midway
        { 1.0 / 6.0, pi / 3.0, -1.2494 },      // sixth of the rate
        { 0.125, 3.0 * pi / 8.0, -0.6877 },    // eighth of the rate
        { 997.0 / 48000.0, 0.3, -0.0001 },      // an ordinary tone: nearly no overshoot
    };
    for (const Case& c : cases)
    {
        TruePeakDetector detector;
        double samplePeak = 0.0, truePeak = 0.0;
        for (int n = 0; n < 4800; ++n)
        {
            const float x = (float) std::sin (2.0 * pi * c.cyclesPerSample * n + c.phase);
            const float out = detector.process (x);
            // Skip the onset: a tone switched on abruptly really does overshoot between samples.
            if (n < 2 * TruePeakDetector::taps)
                continue;
            samplePeak = std::max (samplePeak, (double) std::abs (x));
            truePeak = std::max (truePeak, (double) out);
        }
        EXPECT_NEAR (dbOf (samplePeak), c.samplePeakDb, 0.01);
        EXPECT_LE (dbOf (truePeak), 0.2) << c.cyclesPerSample;
        EXPECT_GE (dbOf (truePeak), -0.4) << c.cyclesPerSample;
    }
}

TEST (TruePeakDetector, SharpKernelReadsTheCrestOfHighTonesBetweenSamplesAtItsTrueHeight)
{
    // A full-scale cosine whose crest falls a quarter, half or three quarters of a sample after a
    // sample: when the detector's output stands on that crest (delaySamples after the sample), the
    // phase that lands on it must read 1, the true height, also at 20 and 22 kHz, where a short
    // kernel loses decibels. Every other output lies on the cosine too, so none may read above 1.
    const double rate = 48000.0;
    struct Case
    {
        double hz, offset;
    };
    const Case cases[] = { { 1000.0, 0.5 },  { 12000.0, 0.5 }, { 20000.0, 0.25 }, { 20000.0, 0.5 },
                           { 20000.0, 0.75 }, { 22000.0, 0.25 }, { 22000.0, 0.5 },  { 22000.0, 0.75 } };
    const int crestAfter = 200; // the crest lies offset samples after this sample
    for (const Case& c : cases)
    {
        TruePeakDetector detector (TruePeakKernel::sharp);
        float atCrest = 0.0f, largest = 0.0f;
        for (int n = 0; n < crestAfter + 300; ++n)
        {
            const double t = n - crestAfter - c.offset;
            const float out = detector.process ((float) std::cos (2.0 * pi * c.hz * t / rate));
            if (n == crestAfter + TruePeakDetector::delaySamples)
                atCrest = out;
            if (n >= TruePeakDetector::taps)
                largest = std::max (largest, out);
        }
        EXPECT_NEAR (dbOf (atCrest), 0.0, 0.03) << c.hz << " Hz, crest " << c.offset << " after a sample";
        EXPECT_LE (dbOf (largest), 0.03) << c.hz << " Hz, crest " << c.offset << " after a sample";
    }
}

TEST (TruePeakDetector, ClearForgetsTheHistoryAndNonFiniteSamplesWashOut)
{
    std::vector<float> signal (128);
    for (size_t n = 0; n < signal.size(); ++n)
        signal[n] = (float) (0.7 * std::sin (0.3 * (double) n));

    TruePeakDetector fresh, cleared, poisoned;
    for (float x : { 0.9f, -0.4f, 0.1f })
        cleared.process (x);
    cleared.clear();
    EXPECT_EQ (cleared.writePosition, 0);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (float x : { nan, inf, -inf })
        EXPECT_FALSE (std::isnan (poisoned.process (x)));

    // The coefficients stay, and a non-finite sample leaves no trace once it has left the window.
    for (size_t n = 0; n < signal.size(); ++n)
    {
        const float expected = fresh.process (signal[n]);
        EXPECT_EQ (cleared.process (signal[n]), expected) << n;
        const float afterPoison = poisoned.process (signal[n]);
        EXPECT_FALSE (std::isnan (afterPoison));
        if (n >= (size_t) TruePeakDetector::taps)
        {
            EXPECT_EQ (afterPoison, expected) << n;
        }
    }
}

TEST (TruePeakDetector, BlockProcessingReturnsExactlyThePerSampleMaximum)
{
    std::vector<float> signal (6000);
    std::uint32_t state = 99;
    for (size_t n = 0; n < signal.size(); ++n)
    {
        state = state * 1664525u + 1013904223u;
        signal[n] = (float) ((double) state / 4294967296.0 - 0.5) * (n % 700 < 20 ? 3.0f : 0.8f);
    }
    signal[1234] = std::numeric_limits<float>::quiet_NaN();
    signal[2345] = std::numeric_limits<float>::infinity();

    TruePeakDetector perSample, block;
    size_t position = 0;
    for (int size : { 1, 3, 11, 12, 13, 255, 256, 257, 1000, 0, 2000, 7 })
    {
        float expected = 0.0f;
        for (int i = 0; i < size; ++i)
            expected = std::max (expected, perSample.process (signal[position + (size_t) i]));
        EXPECT_EQ (block.processBlock (signal.data() + position, size), expected) << "block of " << size << " at " << position;
        position += (size_t) size;
    }
    // Both carry the same history on.
    for (size_t n = position; n < position + 30; ++n)
        EXPECT_EQ (block.process (signal[n]), perSample.process (signal[n])) << n;
}

TEST (TruePeakDetector, PerSampleOutputIsTheLargestOfThePlainPhaseSums)
{
    // The per-sample path against the plain definition: each phase summed tap by tap in float,
    // the largest magnitude kept with NaN phases ignored, on noise with NaN, infinity and zeros.
    std::vector<float> signal (3000);
    std::uint32_t state = 7;
    for (size_t n = 0; n < signal.size(); ++n)
    {
        state = state * 1664525u + 1013904223u;
        signal[n] = (float) ((double) state / 4294967296.0 - 0.5) * (n % 500 < 30 ? 4.0f : 0.6f);
        if (n % 97 == 5)
            signal[n] = -0.0f;
    }
    signal[1500] = std::numeric_limits<float>::quiet_NaN();
    signal[2200] = -std::numeric_limits<float>::infinity();

    TruePeakDetector detector;
    std::vector<float> history (TruePeakDetector::taps, 0.0f); // newest first
    for (size_t n = 0; n < signal.size(); ++n)
    {
        history.insert (history.begin(), signal[n]);
        history.pop_back();
        float expected = 0.0f;
        for (int p = 0; p < TruePeakDetector::phases; ++p)
        {
            float y = 0.0f;
            for (int i = 0; i < TruePeakDetector::taps; ++i)
                y += detector.tapCoefficients[i][p] * history[(size_t) i];
            expected = std::fmax (expected, std::fabs (y));
        }
        ASSERT_EQ (detector.process (signal[n]), expected) << n;
    }
}

TEST (TruePeakDetector, EachSampleOfABlockInThePlainAndEveryWideFormIsWhatProcessReturns)
{
    // Blocks of awkward sizes (shorter and longer than the 4 to 16 samples the wide forms take at
    // once), with NaN, infinity and signed zeros, one sample at a time and in the wide form on
    // every target.
    std::vector<float> signal (5000);
    std::uint32_t state = 5;
    for (size_t n = 0; n < signal.size(); ++n)
    {
        state = state * 1664525u + 1013904223u;
        signal[n] = (float) ((double) state / 4294967296.0 - 0.5) * (n % 600 < 25 ? 3.5f : 0.7f);
        if (n % 89 == 3)
            signal[n] = -0.0f;
    }
    signal[777] = std::numeric_limits<float>::quiet_NaN();
    signal[3001] = std::numeric_limits<float>::infinity();

    const auto check = [&signal] (bool wide)
    {
        TruePeakDetector perSample, each, block;
        each.wideBlocks = block.wideBlocks = wide;
        size_t position = 0;
        for (int size : { 1, 7, 8, 9, 16, 17, 255, 256, 257, 1000, 0, 2000, 13 })
        {
            std::vector<float> peaks ((size_t) size);
            each.processEach (signal.data() + position, peaks.data(), size);
            float largest = 0.0f;
            for (int i = 0; i < size; ++i)
            {
                const float expected = perSample.process (signal[position + (size_t) i]);
                ASSERT_EQ (peaks[(size_t) i], expected) << "sample " << i << " of the block at " << position;
                largest = std::max (largest, expected);
            }
            EXPECT_EQ (block.processBlock (signal.data() + position, size), largest) << "block at " << position;
            position += (size_t) size;
        }
    };
    {
        SCOPED_TRACE ("one sample at a time");
        check (false);
    }
    forEachWideTarget ([&check] { check (true); });
}

TEST (TruePeakDetector, DeliveryKernelReadsWhatFfmpegReads)
{
    // At 48 kHz ffmpeg's ebur128 filter reads the same four points per sample: the delivery kernel
    // must give its reading (up to float rounding) on bright noise, on a tone at 21 kHz, where the
    // kernel is down about 2 dB, and on a lone full-scale sample.
    loudness_signals::Noise noise (3);
    std::vector<float> bright (9600), tone (9600), impulse (200, 0.0f);
    float last = 0.0f;
    for (size_t n = 0; n < bright.size(); ++n)
    {
        const float white = (float) noise.next();
        bright[n] = 0.5f * (white - last);
        last = white;
        tone[n] = (float) (0.8 * std::sin (2.0 * pi * 21000.0 * (double) n / 48000.0 + 0.3));
    }
    impulse[100] = 1.0f;
    const true_peak_reference::FfmpegTruePeak ffmpeg (48000.0);
    for (const std::vector<float>* signal : { &bright, &tone, &impulse })
    {
        std::vector<float> padded (*signal);
        padded.resize (padded.size() + TruePeakDetector::taps, 0.0f); // let the detector reach the end
        TruePeakDetector detector;
        const double ours = detector.processBlock (padded.data(), (int) padded.size());
        EXPECT_NEAR (ours, ffmpeg.peak (*signal), 2e-6 * ours) << signal->size();
    }
}

TEST (TruePeakDetector, IntervalEstimateFindsTheCrestBetweenTheQuarterPoints)
{
    // Tones whose crests fall anywhere between the four-times points: the sharp kernel's interval
    // estimate reads them within 0.09 dB below and 0.07 dB above their height, while the points
    // alone miss up to 0.6 dB near the Nyquist frequency.
    for (const double share : { 0.05, 0.2, 0.33, 0.41, 0.45, 0.46 })
        for (int k = 0; k < 16; ++k)
        {
            const double phase = 2.0 * pi * k / 16.0 + 0.1;
            std::vector<float> signal (2000);
            for (size_t n = 0; n < signal.size(); ++n)
                signal[n] = (float) (0.5 * std::cos (2.0 * pi * share * (double) n + phase));
            TruePeakDetector detector (TruePeakKernel::sharp);
            std::vector<float> intervals (signal.size());
            detector.processIntervals (signal.data(), intervals.data(), (int) signal.size());
            // Past the onset (the kernel's length), where a switched-on tone really overshoots.
            const float largest = *std::max_element (intervals.begin() + 2 * TruePeakDetector::taps, intervals.end());
            EXPECT_GE (dbOf (largest / 0.5), -0.09) << share << " of the rate, phase " << phase;
            EXPECT_LE (dbOf (largest / 0.5), 0.07) << share << " of the rate, phase " << phase;
        }
}

TEST (TruePeakDetector, IntervalEstimatesAreTheSameInBlocksOfAnySizeAndEveryWideForm)
{
    std::vector<float> signal (4000);
    std::uint32_t state = 11;
    for (size_t n = 0; n < signal.size(); ++n)
    {
        state = state * 1664525u + 1013904223u;
        signal[n] = (float) ((double) state / 4294967296.0 - 0.5) * (n % 700 < 40 ? 3.0f : 0.5f);
        if (n % 83 == 7)
            signal[n] = -0.0f;
    }
    for (const TruePeakKernel kernel : { TruePeakKernel::sharp, TruePeakKernel::delivery })
    {
        TruePeakDetector plain (kernel);
        plain.wideBlocks = false;
        std::vector<float> expected (signal.size());
        for (size_t n = 0; n < signal.size(); ++n)
            plain.processIntervals (&signal[n], &expected[n], 1);

        const auto check = [&] (bool wide)
        {
            TruePeakDetector blocks (kernel);
            blocks.wideBlocks = wide;
            size_t position = 0;
            for (int size : { 1, 7, 8, 9, 16, 17, 255, 256, 257, 1000, 0, 2000 })
            {
                std::vector<float> peaks ((size_t) size);
                blocks.processIntervals (signal.data() + position, peaks.data(), size);
                for (int i = 0; i < size; ++i)
                    ASSERT_EQ (peaks[(size_t) i], expected[position + (size_t) i]) << "sample " << i << " of the block at " << position;
                position += (size_t) size;
            }
        };
        SCOPED_TRACE (kernel == TruePeakKernel::sharp ? "sharp" : "delivery");
        check (false);
        forEachWideTarget ([&check] { check (true); });
    }
}
} // namespace true_peak_detector_test
