/*
 * Exercises the processor's own parameter services. These are applyOrder with getOrder,
 * setParameterValue with its clamping, snapping and handling of non-finite values, the host
 * gesture each write produces, the assistant reset, and getEqBandSettings. The fixture reads
 * values in plain units straight from the tree's atomics. It reads the processing order as the
 * space-separated "order" property of the state tree, so each test checks both what the processor
 * reports and what would be saved.
 */
#include "helpers/GestureRecorder.h"
#include "processor/GlanzwerkProcessor.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
    struct ParameterServices : ::testing::Test
    {
        GlanzwerkProcessor processor;

        float value (const juce::String& id) { return processor.apvts.getRawParameterValue (id)->load(); }
        juce::String orderProperty() { return processor.apvts.state.getProperty ("order").toString(); }
    };
} // namespace

TEST_F (ParameterServices, ApplyOrderRefusesAnythingButAPermutation)
{
    // Each array fails in one way: 9 lies outside 0 to 8, 1 appears twice, and -1 is negative.
    // Each rejection must leave both the order and the stored property at the identity order the
    // processor starts with.
    const int outOfRange[] = { 0, 1, 2, 3, 4, 5, 6, 7, 9 };
    const int repeated[] = { 0, 1, 1, 3, 4, 5, 6, 7, 8 };
    const int negative[] = { -1, 1, 2, 3, 4, 5, 6, 7, 8 };

    for (auto* order : { outOfRange, repeated, negative })
    {
        processor.applyOrder (order);
        EXPECT_EQ (processor.getOrder(), (std::array<int, 9> { 0, 1, 2, 3, 4, 5, 6, 7, 8 }));
        EXPECT_EQ (orderProperty(), "0 1 2 3 4 5 6 7 8");
    }

    // A real permutation is taken as given, and the property is updated with it.
    const int reversed[] = { 8, 7, 6, 5, 4, 3, 2, 1, 0 };
    processor.applyOrder (reversed);
    EXPECT_EQ (processor.getOrder(), (std::array<int, 9> { 8, 7, 6, 5, 4, 3, 2, 1, 0 }));
    EXPECT_EQ (orderProperty(), "8 7 6 5 4 3 2 1 0");
}

TEST_F (ParameterServices, SetParameterValueClampsSnapsAndIgnoresUnknownIds)
{
    // An ID that names no parameter must be ignored; nothing is checked here because nothing may
    // change.
    processor.setParameterValue ("no_such_parameter", 3.0f);

    // 30 lies above the range, so the value is clamped to the range end of 24.
    processor.setParameterValue ("max_gain", 30.0f);
    EXPECT_FLOAT_EQ (value ("max_gain"), 24.0f);

    // A stepped parameter rounds to the nearest step, so 2.4 becomes 2.
    processor.setParameterValue ("eq_b1_type", 2.4f);
    EXPECT_FLOAT_EQ (value ("eq_b1_type"), 2.0f);

    processor.setParameterValue ("eq_b1_freq", 440.0f);
    EXPECT_NEAR (value ("eq_b1_freq"), 440.0f, 0.01f);
}

TEST_F (ParameterServices, NonFiniteValuesBecomeTheDefault)
{
    // Starting away from the default of -1 tells a kept old value apart from a reset to the
    // default; the loop writes -3 again after each case for the same reason.
    processor.setParameterValue ("max_ceiling", -3.0f);

    for (auto bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() })
    {
        processor.setParameterValue ("max_ceiling", bad);
        EXPECT_FLOAT_EQ (value ("max_ceiling"), -1.0f);
        processor.setParameterValue ("max_ceiling", -3.0f);
    }
}

TEST_F (ParameterServices, EveryWriteIsOneHostGesture)
{
    GestureRecorder recorder;
    // Listening only around this one write isolates its gestures: the events must read begin, set
    // and end for that parameter's index and contain nothing else.
    processor.addListener (&recorder);
    processor.setParameterValue ("max_gain", 6.0f);
    processor.removeListener (&recorder);

    const auto index = juce::String (processor.apvts.getParameter ("max_gain")->getParameterIndex());
    EXPECT_EQ (recorder.events.joinIntoString (","), "begin " + index + ",set " + index + ",end " + index);
}

TEST_F (ParameterServices, AssistantResetKeepsItsOwnSettingsAndClearsTheModules)
{
    // The assistant's own settings, input gain and the Match-EQ settings must survive the reset.
    // Module switches, EQ band use, the balance target, reference listening and maximizer gain
    // must go back. The reversed order must stay.
    processor.setParameterValue ("ast_tone", 4.0f);
    processor.setParameterValue ("ast_loud", 3.0f);
    processor.setParameterValue ("ast_intensity", 20.0f);
    processor.setParameterValue ("in_gain", 3.0f);
    processor.setParameterValue ("match_on", 1.0f);
    processor.setParameterValue ("match_amount", 10.0f);
    processor.setParameterValue ("eq_on", 0.0f);
    processor.setParameterValue ("dyn_on", 1.0f);
    processor.setParameterValue ("eq_b4_used", 1.0f);
    processor.setParameterValue ("bal_target", 8.0f);
    processor.setParameterValue ("ref_listen", 1.0f);
    processor.setParameterValue ("max_gain", 9.0f);

    const int reversed[] = { 8, 7, 6, 5, 4, 3, 2, 1, 0 };
    processor.applyOrder (reversed);

    processor.resetParametersForAssistant();

    EXPECT_FLOAT_EQ (value ("ast_tone"), 4.0f);
    EXPECT_FLOAT_EQ (value ("ast_loud"), 3.0f);
    EXPECT_FLOAT_EQ (value ("ast_intensity"), 20.0f);
    EXPECT_FLOAT_EQ (value ("in_gain"), 3.0f);
    EXPECT_FLOAT_EQ (value ("match_on"), 1.0f);
    EXPECT_FLOAT_EQ (value ("match_amount"), 10.0f);

    // The equalizer and maximizer come back switched on, and each of the other six listed modules
    // comes back off.
    EXPECT_FLOAT_EQ (value ("eq_on"), 1.0f);
    EXPECT_FLOAT_EQ (value ("max_on"), 1.0f);
    for (auto* off : { "bal_on", "dyn_on", "bass_on", "imp_on", "exc_on", "img_on" })
        EXPECT_FLOAT_EQ (value (off), 0.0f) << off;
    for (int band = 0; band < 8; ++band)
        EXPECT_FLOAT_EQ (value (makeEqBandParamId (band, "used")), 0.0f);
    EXPECT_FLOAT_EQ (value ("bal_target"), 0.0f);
    EXPECT_FLOAT_EQ (value ("ref_listen"), 0.0f);
    EXPECT_FLOAT_EQ (value ("max_gain"), 0.0f);

    // The reset touches parameters only, so the reversed processing order stays in the tree.
    EXPECT_EQ (orderProperty(), "8 7 6 5 4 3 2 1 0");
}

TEST_F (ParameterServices, EqBandSettingsComeFromTheBandsParameters)
{
    processor.setParameterValue ("eq_b2_used", 1.0f);
    processor.setParameterValue ("eq_b2_on", 0.0f);
    processor.setParameterValue ("eq_b2_type", 4.0f);
    processor.setParameterValue ("eq_b2_freq", 5000.0f);
    processor.setParameterValue ("eq_b2_gain", -4.5f);
    processor.setParameterValue ("eq_b2_slope", 5.0f);
    processor.setParameterValue ("eq_b2_place", 4.0f);

    // Index 1 reads the eq_b2 parameters. active follows eq_b2_on while isEqBandUsed follows
    // eq_b2_used, so a used band can be inactive. q, threshold and release are not set here, so
    // they keep their defaults of 0.707, -24 and 120.
    auto settings = processor.getEqBandSettings (1);
    EXPECT_FALSE (settings.active);
    EXPECT_TRUE (processor.isEqBandUsed (1));
    EXPECT_EQ (settings.type, 4);
    EXPECT_NEAR (settings.freqHz, 5000.0f, 0.1f);
    EXPECT_FLOAT_EQ (settings.gainDb, -4.5f);
    EXPECT_NEAR (settings.q, 0.707f, 1e-4f);
    EXPECT_EQ (settings.slopeIndex, 5);
    EXPECT_FLOAT_EQ (settings.thresholdDb, -24.0f);
    EXPECT_FLOAT_EQ (settings.releaseMs, 120.0f);
    EXPECT_EQ (settings.placement, 4);

    processor.setParameterValue ("eq_b2_on", 1.0f);
    EXPECT_TRUE (processor.getEqBandSettings (1).active);
    // Band 0 was never switched on, so turning band 1 on must not spill over into it.
    EXPECT_FALSE (processor.getEqBandSettings (0).active);
}
