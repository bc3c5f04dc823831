#include "dsp/DynamicsModule.h"
#include "dsp/FastMath.h"
#include "helpers/ToneMeasure.h"
#include "StereoChunks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace dynamics_module_test
{
namespace
{
using tone_measure::dbOf;
constexpr double fs = 48000.0;
const float defaultSplits[3] = { 120.0f, 1000.0f, 6000.0f };

// The gain computer with its 6 dB knee, written out from the curve's definition.
double kneeGainDb (double overDb, double ratio)
{
    const double slope = 1.0 / std::max (ratio, 1.0) - 1.0;
    if (overDb < -3.0)
        return 0.0;
    if (overDb > 3.0)
        return slope * overDb;
    return slope * (overDb + 3.0) * (overDb + 3.0) / 12.0;
}

struct ChunkSettings
{
    int bandCount = 1;
    const float* splits = defaultSplits;
    DynamicsBandParams params[4];
    float mixPercent = 100.0f;
};

DynamicsModule preparedModule()
{
    DynamicsModule module;
    module.prepare (fs);
    return module;
}

void run (DynamicsModule& module, const ChunkSettings& setup, std::vector<float>& left, std::vector<float>& right)
{
    stereo_chunks::runInChunks (
        left, right, 512, [&module] (float* l, float* r, int n) { module.process (l, r, n); },
        [&] { module.setParameters (setup.bandCount, setup.splits, setup.params, setup.mixPercent); });
}

// The sum of the crossover bands, which is what the module returns without compression.
std::vector<float> crossoverSum (int bandCount, const float splits[3], const std::vector<float>& x, int channel)
{
    Crossover crossover;
    crossover.sampleRate = fs;
    crossover.primed = false;
    crossover.reset();
    std::vector<float> y (x.size());
    double bands[Crossover::maxBands];
    for (size_t i = 0; i < x.size(); ++i)
    {
        if (i % 512 == 0)
            crossover.setSplits (bandCount, splits);
        crossover.split (channel, x[i], bands);
        double sum = 0.0;
        for (int b = 0; b < crossover.bandCount; ++b)
            sum += bands[b];
        y[i] = (float) sum;
    }
    return y;
}

// The module's process written sample by sample with the scalar exponential and logarithm, on
// the module's own fields: the reference the module's block form must equal bit for bit.
void processSampleBySample (DynamicsModule& module, float* left, float* right, int count)
{
    const int n = module.crossover.bandCount;
    float blockMinimum[4] = {};
    for (int i = 0; i < count; ++i)
    {
        DoublePair split[Crossover::maxBands];
        module.crossover.splitStereo (DoublePair::of (left[i], right[i]), split);
        DoublePair wet = DoublePair::both (0.0), dry = DoublePair::both (0.0);
        for (int b = 0; b < n; ++b)
        {
            DynamicsBand& band = module.bands[b];
            const double l = split[b].first(), r = split[b].second();
            const double power = std::max (l * l, r * r);
            band.envelope = power + (band.envelope - power) * band.envelopeCoef;
            const double level = std::max (band.envelope, 1e-12);
            const float over = (float) (10.0 * fastmath::fastLog10 (level)) - band.thresholdDb;
            const float target = compressorGainDb (over, band.ratio);
            const float c = target < band.gainDb ? band.attackCoef : band.releaseCoef;
            band.gainDb = target + (band.gainDb - target) * c;
            blockMinimum[b] = std::min (blockMinimum[b], band.gainDb);
            const float db = band.gainDb + module.makeupDb[b].next();
            wet += split[b] * fastmath::fastPow10 (db * 0.05);
            dry += split[b];
        }
        const DoublePair out = dry + (wet - dry) * (double) module.mix;
        left[i] = (float) out.first();
        right[i] = (float) out.second();
    }
    for (int b = 0; b < 4; ++b)
        module.gainReductionDb[b] = b < n ? blockMinimum[b] : 0.0f;
}
} // namespace

TEST (DynamicsModule, StaticCurveFollowsTheKnee)
{
    // A steady level in one band: the output settles at level + knee gain + make-up.
    for (float threshold : { -30.0f, -18.0f, -6.0f })
        for (float ratio : { 0.0f, 0.5f, 1.0f, 2.0f, 4.0f, 20.0f })
            for (double overDb : { -12.0, -3.0, -1.5, 0.0, 2.0, 3.0, 12.0 })
                for (float makeup : { 0.0f, 3.0f })
                {
                    ChunkSettings setup;
                    setup.params[0] = { threshold, ratio, 5.0f, 50.0f, makeup };
                    auto module = preparedModule();

                    const double levelDb = threshold + overDb;
                    const float x = (float) std::pow (10.0, levelDb / 20.0);
                    std::vector<float> left (9600, x), right (9600, x);
                    run (module, setup, left, right);

                    const double expectedGain = kneeGainDb (overDb, ratio);
                    const double outDb = dbOf (left.back() / x);
                    EXPECT_NEAR (outDb, expectedGain + makeup, 0.01) << "threshold " << threshold << " ratio " << ratio << " over " << overDb;
                    EXPECT_EQ (left.back(), right.back());
                    EXPECT_NEAR (module.gainReductionDb[0], expectedGain, 0.01);
                }

    // The worked points: threshold −18 dB, ratio 4.
    EXPECT_DOUBLE_EQ (compressorGainDb (12.0f, 4.0f), -9.0f);
    EXPECT_DOUBLE_EQ (compressorGainDb (0.0f, 4.0f), -0.5625f);
    EXPECT_DOUBLE_EQ (compressorGainDb (-3.0f, 4.0f), 0.0f);
}

TEST (DynamicsModule, ChannelsShareOneDetector)
{
    // One loud and one quiet channel: the quiet one is turned down by the same amount, whichever
    // side is loud.
    ChunkSettings setup;
    setup.params[0] = { -18.0f, 4.0f, 5.0f, 50.0f, 0.0f };
    const float loud = (float) std::pow (10.0, -6.0 / 20.0), quiet = (float) std::pow (10.0, -30.0 / 20.0);
    for (bool loudLeft : { true, false })
    {
        auto module = preparedModule();
        std::vector<float> left (9600, loudLeft ? loud : quiet), right (9600, loudLeft ? quiet : loud);
        run (module, setup, left, right);
        EXPECT_NEAR (dbOf (left.back() / (loudLeft ? loud : quiet)), -9.0, 0.01) << "loud left " << loudLeft;
        EXPECT_NEAR (dbOf (right.back() / (loudLeft ? quiet : loud)), -9.0, 0.01) << "loud left " << loudLeft;
    }
}

TEST (DynamicsModule, MixBlendsTheCompressedSumWithTheCrossoverSum)
{
    const auto dryLeft = stereo_chunks::whiteNoise (6000, 21), dryRight = stereo_chunks::whiteNoise (6000, 22);
    const float splits[3] = { 200.0f, 2000.0f, 8000.0f };
    for (int bandCount : { 1, 3, 4 })
    {
        const auto sumLeft = crossoverSum (bandCount, splits, dryLeft, 0);
        const auto sumRight = crossoverSum (bandCount, splits, dryRight, 1);

        // Heavy compression but no mix: only the crossover's phase shift remains.
        ChunkSettings dry;
        dry.bandCount = bandCount;
        dry.splits = splits;
        for (auto& p : dry.params)
            p = { -40.0f, 10.0f, 1.0f, 50.0f, 6.0f };
        dry.mixPercent = 0.0f;

        // No compression, +6 dB make-up, half mix: the sum times 1 + 0.5·(10^(6/20) − 1).
        ChunkSettings half = dry;
        for (auto& p : half.params)
            p = { 0.0f, 1.0f, 1.0f, 50.0f, 6.0f };
        half.mixPercent = 50.0f;
        const double halfGain = 1.0 + 0.5 * (std::pow (10.0, 6.0 / 20.0) - 1.0);

        for (const auto& [setup, gain] : { std::pair<ChunkSettings, double> { dry, 1.0 }, std::pair<ChunkSettings, double> { half, halfGain } })
        {
            auto module = preparedModule();
            auto left = dryLeft, right = dryRight;
            run (module, setup, left, right);
            for (size_t i = 0; i < left.size(); ++i)
            {
                ASSERT_NEAR (left[i], gain * sumLeft[i], 2e-6) << "bands " << bandCount << " mix " << setup.mixPercent << " sample " << i;
                ASSERT_NEAR (right[i], gain * sumRight[i], 2e-6) << "bands " << bandCount << " mix " << setup.mixPercent << " sample " << i;
            }
        }
    }
}

TEST (DynamicsModule, BandsCompressOnlyTheirOwnRangeAndReportPerBand)
{
    // Two bands split at 1 kHz: a loud 100 Hz tone over a low threshold in band 1, a quiet 8 kHz
    // tone under a high threshold in band 2.
    const float splits[3] = { 1000.0f, 6000.0f, 12000.0f };
    ChunkSettings setup;
    setup.bandCount = 2;
    setup.splits = splits;
    setup.params[0] = { -30.0f, 8.0f, 2.0f, 80.0f, 0.0f };
    setup.params[1] = { 0.0f, 8.0f, 2.0f, 80.0f, 0.0f };
    setup.params[2] = setup.params[3] = { -60.0f, 8.0f, 2.0f, 80.0f, 0.0f }; // unused bands
    auto module = preparedModule();

    const size_t count = 48000;
    const auto low = tone_measure::sine (fs, 100.0, count, 0.5), high = tone_measure::sine (fs, 8000.0, count, 0.1);
    std::vector<float> left (count);
    for (size_t i = 0; i < count; ++i)
        left[i] = low[i] + high[i];
    auto right = left;
    run (module, setup, left, right);

    EXPECT_LT (module.gainReductionDb[0], -10.0f);
    EXPECT_EQ (module.gainReductionDb[1], 0.0f);
    EXPECT_EQ (module.gainReductionDb[2], 0.0f);
    EXPECT_EQ (module.gainReductionDb[3], 0.0f);

    const auto lowGain = std::abs (tone_measure::phasorOf (left.data(), count / 2, count, fs, 100.0)) / 0.5;
    const auto highGain = std::abs (tone_measure::phasorOf (left.data(), count / 2, count, fs, 8000.0)) / 0.1;
    EXPECT_LT (dbOf (lowGain), -10.0);
    EXPECT_NEAR (dbOf (highGain), 0.0, 0.01);

    module.process (left.data(), right.data(), 0);
    for (float reduction : module.gainReductionDb)
        EXPECT_EQ (reduction, 0.0f) << "an empty block reports no reduction";
}

TEST (DynamicsModule, GainMovesWithTheAttackAndReleaseTimes)
{
    // The detector settles within a few milliseconds, so with slow times the gain follows the
    // one-pole step response of its own smoothing: 1 − e^−1 of the way after one attack time on
    // the way down, e^−1 of the reduction left after one release time on the way up.
    ChunkSettings setup;
    setup.params[0] = { -20.0f, 4.0f, 200.0f, 400.0f, 0.0f };
    auto module = preparedModule();
    const double target = kneeGainDb (20.0, 4.0); // a full-scale level: 20 dB over the threshold

    std::vector<float> left (9600, 1.0f), right (9600, 1.0f); // 200 ms
    run (module, setup, left, right);
    const double reached = module.bands[0].gainDb;
    EXPECT_NEAR (reached, target * (1.0 - std::exp (-1.0)), 0.25);
    EXPECT_NEAR (module.gainReductionDb[0], reached, 1e-4) << "the readout holds the block's lowest gain";

    std::vector<float> silentLeft (19200, 0.0f), silentRight (19200, 0.0f); // 400 ms
    run (module, setup, silentLeft, silentRight);
    EXPECT_NEAR (module.bands[0].gainDb, reached * std::exp (-1.0), 0.25);
}

TEST (DynamicsModule, BlockFormEqualsTheSampleBySampleFormBitForBit)
{
    // Noise whose level jumps between quiet, loud and silent, so that bands cross the knee both
    // ways; settings change between chunks (make-up glide, ratio, attack), chunks of odd sizes.
    std::mt19937 random (9);
    std::normal_distribution<float> noise (0.0f, 1.0f);
    std::vector<float> left (40000), right (40000);
    for (size_t i = 0; i < left.size(); ++i)
    {
        const float level = (i / 4000) % 3 == 0 ? 0.5f : (i / 4000) % 3 == 1 ? 0.01f : (i / 4000 == 5 ? 0.0f : 0.2f);
        left[i] = level * noise (random);
        right[i] = 0.5f * left[i] + level * 0.3f * noise (random);
    }

    for (int bandCount : { 1, 3, 4 })
    {
        DynamicsModule fast = preparedModule(), reference = preparedModule();
        std::vector<float> fastLeft = left, fastRight = right, referenceLeft = left, referenceRight = right;
        const int chunks[] = { 512, 37, 200, 1, 64, 65 };
        for (size_t start = 0, k = 0; start < left.size(); ++k)
        {
            const int n = (int) std::min ((size_t) chunks[k % std::size (chunks)], left.size() - start);
            DynamicsBandParams params[4];
            for (int b = 0; b < 4; ++b)
                params[b] = { -30.0f + 4.0f * b, k % 7 < 3 ? 4.0f : 1.5f, k % 5 == 0 ? 0.0f : 5.0f, 80.0f, k % 11 < 5 ? 3.0f : -2.0f };
            for (DynamicsModule* module : { &fast, &reference })
                module->setParameters (bandCount, defaultSplits, params, 70.0f);
            fast.process (fastLeft.data() + start, fastRight.data() + start, n);
            processSampleBySample (reference, referenceLeft.data() + start, referenceRight.data() + start, n);
            for (int b = 0; b < 4; ++b)
                ASSERT_EQ (fast.gainReductionDb[b], reference.gainReductionDb[b]) << "band " << b << " chunk " << k;
            start += (size_t) n;
        }
        for (size_t i = 0; i < left.size(); ++i)
        {
            ASSERT_EQ (fastLeft[i], referenceLeft[i]) << "bands " << bandCount << " sample " << i;
            ASSERT_EQ (fastRight[i], referenceRight[i]) << "bands " << bandCount << " sample " << i;
        }
    }
}
} // namespace dynamics_module_test
