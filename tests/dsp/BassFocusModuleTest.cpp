#include "dsp/BassFocusModule.h"
#include "helpers/ToneMeasure.h"
#include "StereoChunks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace bass_focus_module_test
{
namespace
{
constexpr double fs = 48000.0;

struct Edges
{
    float lowHz, highHz;
};

void run (BassFocusModule& module, Edges edges, float contrastPercent, float gainDb, std::vector<float>& left, std::vector<float>& right)
{
    stereo_chunks::runInChunks (
        left, right, 512, [&module] (float* l, float* r, int n) { module.process (l, r, n); },
        [&] { module.setParameters (edges.lowHz, edges.highHz, contrastPercent, gainDb); });
}

BassFocusModule preparedModule()
{
    BassFocusModule module;
    module.prepare (fs);
    return module;
}

// The module put together from its parts: a separate three-band crossover with the module's
// split points and a stereo-linked detector on the middle band, l0 + g·l1 + l2 per sample.
struct Stereo
{
    std::vector<float> left, right;
};

Stereo shapedBands (Edges edges, float contrastPercent, float gainDb, const std::vector<float>& left, const std::vector<float>& right)
{
    Crossover crossover;
    crossover.sampleRate = fs;
    crossover.primed = false;
    crossover.reset();
    TransientDetector detector;
    detector.prepare (fs);
    float splits[3];
    bassFocusSplits (edges.lowHz, edges.highHz, splits);
    const float amount = std::clamp (contrastPercent / 100.0f, -1.0f, 1.0f);

    Stereo y { std::vector<float> (left.size()), std::vector<float> (left.size()) };
    double l[Crossover::maxBands], r[Crossover::maxBands];
    for (size_t i = 0; i < left.size(); ++i)
    {
        if (i % 512 == 0)
            crossover.setSplits (3, splits);
        crossover.split (0, left[i], l);
        crossover.split (1, right[i], r);
        const double t = detector.process (std::max (std::abs (l[1]), std::abs (r[1])), amount);
        const double g = std::pow (10.0, (t + gainDb) / 20.0);
        y.left[i] = (float) (l[0] + g * l[1] + l[2]);
        y.right[i] = (float) (r[0] + g * r[1] + r[2]);
    }
    return y;
}

// Noise bursts with sharp attacks, different on the two channels.
Stereo bursts()
{
    Stereo x { stereo_chunks::whiteNoise (12000, 41), stereo_chunks::whiteNoise (12000, 42) };
    for (size_t i = 0; i < x.left.size(); ++i)
    {
        const double envelope = std::exp (-(double) (i % 3000) / 400.0);
        x.left[i] = (float) (x.left[i] * envelope);
        x.right[i] = (float) (x.right[i] * envelope * 0.5);
    }
    return x;
}
} // namespace

TEST (BassFocusModule, EdgesNeverCollapseTheBand)
{
    const struct { Edges edges; float low, high; } cases[] = {
        { { 60.0f, 250.0f }, 60.0f, 250.0f },
        { { 200.0f, 150.0f }, 120.0f, 250.0f },
        { { 200.0f, 100.0f }, 80.0f, 250.0f },
        { { 100.0f, 110.0f }, 88.0f, 125.0f },
    };
    for (const auto& c : cases)
    {
        float splits[3];
        bassFocusSplits (c.edges.lowHz, c.edges.highHz, splits);
        EXPECT_FLOAT_EQ (splits[0], c.low) << c.edges.lowHz << " … " << c.edges.highHz;
        EXPECT_FLOAT_EQ (splits[1], c.high) << c.edges.lowHz << " … " << c.edges.highHz;
        EXPECT_EQ (splits[2], 20000.0f);
    }
}

TEST (BassFocusModule, ContrastAndGainShapeOnlyTheMiddleBand)
{
    // Without contrast the module is the crossover sum with the middle band raised by its gain
    // (at 0 dB the plain crossover sum); with contrast the middle band also follows the
    // stereo-linked transient gain of its own signal.
    const auto dry = bursts();
    const Edges edges { 70.0f, 300.0f };
    const struct { float contrast, gainDb; } cases[] = { { 0, 0 }, { 0, 3 }, { 0, -6 }, { 100, 0 }, { -60, 2 }, { 180, -1 } };
    for (const auto& c : cases)
    {
        auto module = preparedModule();
        auto left = dry.left, right = dry.right;
        run (module, edges, c.contrast, c.gainDb, left, right);

        const auto expected = shapedBands (edges, c.contrast, c.gainDb, dry.left, dry.right);
        for (size_t i = 0; i < left.size(); ++i)
        {
            ASSERT_NEAR (left[i], expected.left[i], 2e-6) << "contrast " << c.contrast << " gain " << c.gainDb << " sample " << i;
            ASSERT_NEAR (right[i], expected.right[i], 2e-6) << "contrast " << c.contrast << " gain " << c.gainDb << " sample " << i;
        }
        if (c.contrast == 0.0f)
        {
            EXPECT_EQ (module.deviationDb, 0.0f) << "gain " << c.gainDb;
        }
    }
}

TEST (BassFocusModule, ContrastShapesAttacksOfTheBandAndSettlesOnSteadyTones)
{
    const Edges edges { 60.0f, 250.0f };
    for (float contrast : { 100.0f, -100.0f, 250.0f, -250.0f })
    {
        const float sign = contrast > 0.0f ? 1.0f : -1.0f;

        // A 120 Hz tone starting from silence: the first block carries the clamped gain.
        auto module = preparedModule();
        auto left = tone_measure::sine (fs, 120.0, 512, 0.5), right = left;
        module.setParameters (edges.lowHz, edges.highHz, contrast, 0.0f);
        module.process (left.data(), right.data(), 512);
        EXPECT_EQ (module.deviationDb, 12.0f * sign) << "contrast " << contrast;

        // Held for a second, the same tone leaves the band at its own level.
        auto held = tone_measure::sine (fs, 120.0, 48000, 0.5), heldRight = held;
        run (module, edges, contrast, 0.0f, held, heldRight);
        EXPECT_LE (std::abs (module.deviationDb), 0.5f) << "contrast " << contrast;
    }
}
} // namespace bass_focus_module_test
