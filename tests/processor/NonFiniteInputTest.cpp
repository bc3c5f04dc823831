/*
 * Checks that NaN and infinite samples at the main input or the sidechain are handled as zeros.
 * For each module case the first test processes the same music twice on fresh processors with only
 * that module on: once with six bad samples and once with zeros at the same positions. It demands
 * finite, bit-identical output and real energy from one second after the bad samples onward. The
 * second test feeds bad samples into the sidechain reference and checks for finite output and a
 * sidechain loudness reading that still shows signal.
 */
#include "helpers/ProcessorRunner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace non_finite_input_test
{
using namespace testing_support;

// A broken plug-in upstream can deliver NaN or infinite samples. They count as silence where they
// enter the chain, so no module's filter or envelope state is poisoned and the master plays on.
namespace
{
    constexpr double rate = 48000.0;
    // 24000 samples at 48 kHz.
    constexpr int badAt = 24000; // 0.5 s in

    // Settings that make each module work on the test signal; every other module is switched off.
    const struct
    {
        // Label passed to SCOPED_TRACE, so a failure names the module case.
        const char* what;
        int module;
        // Parameter ids and values applied after the module is switched on; empty for Match-EQ,
        // where switching it on is the whole case.
        std::vector<std::pair<const char*, float>> settings;
    } moduleCases[] = {
        { "Equalizer", Modules::eq, { { "eq_b2_used", 1 }, { "eq_b2_gain", 6 }, { "eq_b2_freq", 2000 }, { "eq_b2_range", -6 }, { "eq_b3_used", 1 }, { "eq_b3_type", 3 } } },
        { "Match-EQ", Modules::match, {} },
        { "Tonbalance", Modules::bal, { { "bal_amount", 100 }, { "bal_tilt", 2 }, { "bal_speed", 2 } } },
        { "Dynamik", Modules::dyn, { { "dyn_k1_thresh", -40 }, { "dyn_k2_thresh", -40 }, { "dyn_k2_ratio", 8 } } },
        { "Bassfokus", Modules::bass, { { "bass_gain", 6 } } },
        { "Impact", Modules::imp, { { "imp_k1_punch", 80 }, { "imp_k2_punch", -80 } } },
        { "Exciter", Modules::exc, { { "exc_k2_drive", 80 }, { "exc_k3_drive", 80 } } },
        { "Imager", Modules::img, { { "img_k2_width", 80 }, { "img_k3_stereoize", 80 } } },
        { "Maximizer", Modules::max, { { "max_gain", 12 } } },
    };

    // Sets the switch of every module, so differences in output can only come from the one left
    // on.
    void switchOnAlone (GlanzwerkProcessor& processor, int module)
    {
        for (int m = 0; m < Modules::count; ++m)
            processor.setParameterValue (juce::String (moduleKeys[m]) + "_on", m == module ? 1.0f : 0.0f);
    }
} // namespace

TEST (NonFiniteInput, CountsAsSilenceWithEachModuleOnAlone)
{
    const auto music = makeMusicLikeSignal (rate, 2.0);

    // The same music with NaN and infinities, and with silence in their place.
    auto broken = music;
    auto silenced = music;
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity() };

    // Left channel at 24000, 24100, 24200 gets NaN, +inf, -inf; the right channel gets +inf, -inf,
    // NaN one sample later, so both channels never go bad at the same sample.
    for (int k = 0; k < 3; ++k)
    {
        const auto at = (size_t) (badAt + 100 * k);
        broken.left[at] = bad[k];
        broken.right[at + 1] = bad[(k + 1) % 3];
        // The reference copy zeroes exactly the positions the broken copy spoils.
        silenced.left[at] = 0.0f;
        silenced.right[at + 1] = 0.0f;
    }

    for (const auto& c : moduleCases)
    {
        SCOPED_TRACE (c.what);

        // A new processor per call, so both runs start from identical state with identical
        // settings.
        auto run = [&c] (const StereoSignal& input)
        {
            GlanzwerkProcessor processor;
            processor.prepareToPlay (rate, 512);
            switchOnAlone (processor, c.module);

            for (const auto& [id, value] : c.settings)
                processor.setParameterValue (id, value);

            return process (processor, input, 512);
        };

        const auto output = run (broken);
        const auto expected = run (silenced);

        for (size_t i = 0; i < output.left.size(); ++i)
        {
            ASSERT_TRUE (std::isfinite (output.left[i]) && std::isfinite (output.right[i])) << "sample " << i;
            // Exact equality: treating a bad sample as zero must give the same output bits as a
            // real zero.
            ASSERT_EQ (output.left[i], expected.left[i]) << "sample " << i;
            ASSERT_EQ (output.right[i], expected.right[i]) << "sample " << i;
        }

        // And the master is not silent after the bad samples.
        double energy = 0.0;

        // Starts one second after the bad samples (sample 72000 of 96000), so the energy measures
        // how the master plays on well after them.
        for (size_t i = (size_t) (badAt + (int) rate); i < output.left.size(); ++i)
            energy += (double) output.left[i] * output.left[i];

        // Sum of squares over the remaining 24000 left samples.
        EXPECT_GT (energy, 1.0);
    }
}

TEST (NonFiniteInput, ANonFiniteSidechainPlaysAsSilenceInTheReference)
{
    GlanzwerkProcessor processor;
    // Two stereo input buses, the second carrying the reference passed to process.
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    ASSERT_TRUE (processor.setBusesLayout (layout));
    processor.prepareToPlay (rate, 512);
    processor.setParameterValue ("ref_source", 1.0f);
    processor.setParameterValue ("compare", 1.0f); // reference gain 0: 0 · NaN would still be NaN
    processor.setParameterValue ("match_level", 0.0f);

    const auto input = makeMusicLikeSignal (rate, 0.5, 1);
    auto reference = makeMusicLikeSignal (rate, 0.5, 2);
    // Both bad samples fall inside the first 512-sample block.
    reference.left[1000] = std::numeric_limits<float>::quiet_NaN();
    reference.right[1001] = std::numeric_limits<float>::infinity();

    const auto output = process (processor, input, 512, &reference);

    for (size_t i = 0; i < output.left.size(); ++i)
        ASSERT_TRUE (std::isfinite (output.left[i]) && std::isfinite (output.right[i])) << "sample " << i;

    // A short-term loudness above -40 LUFS shows the reference was still measured as music after
    // the bad samples.
    EXPECT_GT (processor.sidechainShortTermLufs.load(), -40.0f);
}
} // namespace non_finite_input_test
