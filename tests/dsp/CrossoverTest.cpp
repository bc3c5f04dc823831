#include "dsp/Crossover.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <random>
#include <vector>

namespace crossover_test
{
namespace
{
using Complex = std::complex<double>;
constexpr double pi = 3.14159265358979323846;

// Long enough for the slowest section (a 20 Hz split at 44.1 kHz) to decay far below 1e-12.
constexpr int impulseLength = 16384;

// The analytic responses of the Linkwitz-Riley pieces at the prewarped frequency ratio
// w = tan(π·f/fs) / tan(π·fc/fs), with Butterworth damping k = √2.
Complex denominator (double w) { return { 1.0 - w * w, std::sqrt (2.0) * w }; }
Complex lowPass (double w) { return 1.0 / denominator (w); }
Complex highPass (double w) { return -w * w / denominator (w); }
Complex allPass (double w) { return std::conj (denominator (w)) / denominator (w); }

double ratio (double f, double fc, double fs) { return std::tan (pi * f / fs) / std::tan (pi * fc / fs); }

struct SplitSetup
{
    double sampleRate;
    int bandCount;
    std::array<float, 3> splits;
};

const SplitSetup setups[] = {
    { 48000.0, 1, { 120.0f, 1000.0f, 6000.0f } },
    { 48000.0, 2, { 250.0f, 1000.0f, 6000.0f } },
    { 48000.0, 3, { 120.0f, 1000.0f, 6000.0f } },
    { 48000.0, 4, { 120.0f, 1000.0f, 6000.0f } },
    { 44100.0, 4, { 20.0f, 20.0f, 20.0f } },       // packed at the bottom: 20, 22.4, 25.088 Hz
    { 48000.0, 4, { 8000.0f, 30000.0f, 30000.0f } }, // upper splits beyond the design limit
    { 96000.0, 4, { 60.0f, 700.0f, 15000.0f } },
    { 96000.0, 3, { 3000.0f, 2000.0f, 1000.0f } },  // out of order: kept 1.12 apart
};

Crossover preparedCrossover (const SplitSetup& setup)
{
    Crossover crossover;
    crossover.sampleRate = setup.sampleRate;
    crossover.primed = false;
    crossover.reset();
    crossover.setSplits (setup.bandCount, setup.splits.data());
    return crossover;
}

// Impulse response of every band output of one channel: responses[b][n].
std::vector<std::vector<double>> bandImpulseResponses (Crossover& crossover, int channel)
{
    std::vector<std::vector<double>> responses (crossover.bandCount, std::vector<double> (impulseLength));
    double bands[Crossover::maxBands];
    for (int n = 0; n < impulseLength; ++n)
    {
        crossover.split (channel, n == 0 ? 1.0 : 0.0, bands);
        for (int b = 0; b < crossover.bandCount; ++b)
            responses[b][n] = bands[b];
    }
    return responses;
}

// Frequency responses of finite impulse responses at f (the DFT sum at one frequency).
std::vector<Complex> spectraAt (const std::vector<std::vector<double>>& responses, double f, double fs)
{
    std::vector<Complex> phasors (impulseLength);
    for (int n = 0; n < impulseLength; ++n)
        phasors[n] = std::polar (1.0, -2.0 * pi * f * (double) n / fs);

    std::vector<Complex> spectra;
    for (const auto& h : responses)
    {
        Complex sum;
        for (int n = 0; n < impulseLength; ++n)
            sum += h[n] * phasors[n];
        spectra.push_back (sum);
    }
    return spectra;
}

std::vector<double> testFrequencies (double fs)
{
    std::vector<double> frequencies;
    for (double f = 5.0; f < 0.5 * fs; f *= 1.31)
        frequencies.push_back (f);
    return frequencies;
}

// Design frequency of split i as the filters see it.
double designHz (const Crossover& crossover, int i)
{
    return std::min (std::max ((double) crossover.splitHz[i], 5.0), 0.49 * crossover.sampleRate);
}

// The analytic response of band b: its own low-pass pair, the high-pass pairs of every split
// below it and the all-passes of every split above it.
Complex expectedBand (const Crossover& crossover, int b, double f)
{
    const double fs = crossover.sampleRate;
    Complex h = 1.0;
    for (int i = 0; i < crossover.bandCount - 1; ++i)
    {
        const double w = ratio (f, designHz (crossover, i), fs);
        if (i < b)
            h *= highPass (w) * highPass (w);
        else if (i == b)
            h *= lowPass (w) * lowPass (w);
        else
            h *= allPass (w);
    }
    return h;
}
} // namespace

TEST (Crossover, BandsSumToTheAllPassProductOfTheSplitsInUse)
{
    for (const SplitSetup& setup : setups)
    {
        Crossover crossover = preparedCrossover (setup);
        const auto responses = bandImpulseResponses (crossover, 0);

        std::vector<double> sum (impulseLength, 0.0);
        for (const auto& band : responses)
            for (int n = 0; n < impulseLength; ++n)
                sum[n] += band[n];

        for (double f : testFrequencies (setup.sampleRate))
        {
            Complex expected = 1.0;
            for (int i = 0; i < crossover.bandCount - 1; ++i)
                expected *= allPass (ratio (f, designHz (crossover, i), setup.sampleRate));

            const Complex actual = spectraAt ({ sum }, f, setup.sampleRate)[0];
            ASSERT_NEAR (std::abs (actual), 1.0, 1e-6) << "fs " << setup.sampleRate << " bands " << setup.bandCount << " f " << f;
            ASSERT_LT (std::abs (actual - expected), 1e-6) << "fs " << setup.sampleRate << " bands " << setup.bandCount << " f " << f;
        }
    }
}

TEST (Crossover, EachBandFollowsTheProductOfItsSections)
{
    for (const SplitSetup& setup : setups)
    {
        Crossover crossover = preparedCrossover (setup);
        // Channel 1 runs the same design on its own memory.
        for (int channel : { 0, 1 })
        {
            const auto responses = bandImpulseResponses (crossover, channel);
            for (double f : testFrequencies (setup.sampleRate))
            {
                const auto spectra = spectraAt (responses, f, setup.sampleRate);
                for (int b = 0; b < crossover.bandCount; ++b)
                {
                    const Complex actual = spectra[b];
                    const Complex expected = expectedBand (crossover, b, f);
                    ASSERT_LT (std::abs (actual - expected), 1e-6)
                        << "fs " << setup.sampleRate << " bands " << setup.bandCount << " band " << b
                        << " channel " << channel << " f " << f;
                }
            }
        }
    }
}

TEST (Crossover, SplitTargetsAreClampedAndKeptApart)
{
    struct Case
    {
        double sampleRate;
        std::array<float, 3> requested;
        std::array<double, 3> expected;
    };
    const Case cases[] = {
        { 48000.0, { 20.0f, 20.0f, 20.0f }, { 20.0, 22.4, 25.088 } },
        { 48000.0, { 5.0f, -100.0f, 0.0f }, { 20.0, 22.4, 25.088 } },
        { 48000.0, { 30000.0f, 30000.0f, 30000.0f }, { 21600.0, 24192.0, 27095.04 } },
        { 48000.0, { 3000.0f, 1000.0f, 3300.0f }, { 3000.0, 3360.0, 3763.2 } },
        { 44100.0, { 100.0f, 500.0f, 20000.0f }, { 100.0, 500.0, 19845.0 } },
        { 48000.0, { 120.0f, 1000.0f, 6000.0f }, { 120.0, 1000.0, 6000.0 } },
    };

    for (const Case& c : cases)
    {
        Crossover crossover = preparedCrossover ({ c.sampleRate, 4, c.requested });
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_NEAR (crossover.splitTargetHz[i], c.expected[i], 1e-6 * c.expected[i]) << "split " << i;
            // Not primed yet: the smoothed points start at their targets.
            EXPECT_NEAR (crossover.splitHz[i], c.expected[i], 1e-6 * c.expected[i]) << "split " << i;
        }
    }
}

TEST (Crossover, BandCountIsClampedAndOneBandPassesTheInput)
{
    const std::pair<int, int> counts[] = { { -3, 1 }, { 0, 1 }, { 1, 1 }, { 2, 2 }, { 4, 4 }, { 7, 4 } };
    const float splits[3] = { 100.0f, 1000.0f, 5000.0f };
    for (const auto& [requested, expected] : counts)
    {
        Crossover crossover;
        crossover.setSplits (requested, splits);
        EXPECT_EQ (crossover.bandCount, expected) << "requested " << requested;
    }

    Crossover crossover;
    crossover.setSplits (0, splits);
    std::mt19937 random (7);
    std::uniform_real_distribution<double> sample (-1.0, 1.0);
    double bands[Crossover::maxBands] = { 9.0, 9.0, 9.0, 9.0 };
    for (int n = 0; n < 1000; ++n)
    {
        const double x = sample (random);
        crossover.split (n % 2, x, bands);
        ASSERT_EQ (bands[0], x);
        ASSERT_EQ (bands[1], 9.0); // nothing written past the band count
    }
}

TEST (Crossover, SplitPointsGlideInTimeWhileSplittingAtEveryRateAndChunkSize)
{
    // ln s(t) = ln target − e^(−t/37 ms)·(ln target − ln s0), stepped once per glide step split
    // (each step ahead of the samples it covers), whatever the rate and the chunk length between
    // setSplits calls.
    const float start[3] = { 100.0f, 1000.0f, 5000.0f };
    const float target[3] = { 1000.0f, 250.0f, 5000.0f }; // the second is lifted to 1120 Hz
    const double targetHz[3] = { 1000.0, 1120.0, 5000.0 };
    for (double rate : { 44100.0, 192000.0 })
        for (int chunk : { 1, 100, 512 })
        {
            Crossover crossover;
            crossover.sampleRate = rate;
            crossover.setSplits (4, start);
            int played = 0;
            for (double t : { 0.01, 0.037, 0.1 })
            {
                for (; played < (int) std::lround (t * rate); played += chunk)
                {
                    crossover.setSplits (4, target);
                    crossover.splitStereoRun (chunk, [] (int) { return DoublePair::both (0.0); }, [] (int, const DoublePair*) {});
                }
                for (int i = 0; i < 3; ++i)
                {
                    const double step = Crossover::glideStepSamples;
                    const double covered = std::ceil (played / step) * step;
                    const double expected = targetHz[i] * std::pow (start[i] / targetHz[i], std::exp (-covered / rate / 0.037));
                    EXPECT_NEAR (crossover.splitHz[i], expected, 2e-3 * expected)
                        << rate << " Hz, chunk " << chunk << ", " << played << " samples, split " << i;
                }
            }
        }

    // setSplits alone leaves a far target where it is: the split runs move the points.
    Crossover still;
    still.setSplits (4, start);
    for (int call = 0; call < 10; ++call)
        still.setSplits (4, target);
    EXPECT_NEAR (still.splitHz[0], 100.0f, 1e-3);

    // The filters follow the smoothed point, not the target: after one block on the way from
    // 100 Hz towards 1000 Hz both halves of the first split are at −6 dB at that point.
    Crossover gliding;
    gliding.setSplits (2, start);
    gliding.setSplits (2, target);
    gliding.glideOver (Crossover::glideStepSamples);
    gliding.gliding = false; // held at this point while its responses are measured
    gliding.reset();
    const auto responses = bandImpulseResponses (gliding, 0);
    const double f = gliding.splitHz[0];
    const auto spectra = spectraAt (responses, f, 48000.0);
    EXPECT_NEAR (std::abs (spectra[0]), 0.5, 1e-6);
    EXPECT_NEAR (std::abs (spectra[1]), 0.5, 1e-6);

    // A new preparation jumps to the targets at the next call.
    gliding.sampleRate = 96000.0;
    gliding.primed = false;
    gliding.reset();
    gliding.setSplits (2, start);
    EXPECT_NEAR (gliding.splitHz[0], 100.0f, 1e-4);
}

TEST (Crossover, ChannelsKeepTheirOwnMemoryAndResetClearsBoth)
{
    const SplitSetup setup { 48000.0, 4, { 150.0f, 1500.0f, 7000.0f } };
    Crossover fresh = preparedCrossover (setup);
    const auto freshResponses = bandImpulseResponses (fresh, 0);

    Crossover used = preparedCrossover (setup);
    std::mt19937 random (11);
    std::uniform_real_distribution<double> sample (-1.0, 1.0);
    double bands[Crossover::maxBands];
    for (int n = 0; n < 5000; ++n)
        used.split (0, sample (random), bands);

    // Noise on channel 0 leaves channel 1 untouched.
    EXPECT_TRUE (bandImpulseResponses (used, 1) == freshResponses);

    for (int n = 0; n < 5000; ++n)
    {
        used.split (0, sample (random), bands);
        used.split (1, sample (random), bands);
    }
    used.reset();
    EXPECT_EQ (bandImpulseResponses (used, 0), freshResponses);
    EXPECT_TRUE (bandImpulseResponses (used, 1) == freshResponses);
}
} // namespace crossover_test
