/*
 * Tests of the processor's audio callback, each using a fresh processor prepared at 48 kHz and a
 * helper that feeds a signal (and optionally a sidechain reference) through in host-sized blocks
 * and returns the stereo output. Parameters are set by id before processing. The tests then check
 * either the output samples or the atomic meter, correlation and analyser-ring fields the callback
 * publishes. Covered are block-size independence, the compare path's delay and crossfade, mono and
 * sidechain routing, level matching, and agreement with a standalone loudness meter.
 */
#include "helpers/ProcessorRunner.h"

#include <gtest/gtest.h>

#include <cmath>

namespace audio_callback_test
{
using namespace testing_support;

namespace
{
    // At this rate 960 samples are 20 ms, the compare crossfade length the tests below rely on.
    constexpr double rate = 48000.0;

    void prepare (GlanzwerkProcessor& processor, int blockSize = 512)
    {
        processor.prepareToPlay (rate, blockSize);
    }

    // The sidechain is always the second input bus; passing a disabled set keeps the bus in the
    // layout but switched off.
    juce::AudioProcessor::BusesLayout layoutWithSidechain (juce::AudioChannelSet main, juce::AudioChannelSet sidechain)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (main);
        layout.inputBuses.add (sidechain);
        layout.outputBuses.add (main);
        return layout;
    }

    // Output equals the input delayed by the latency, exactly, from the given sample on.
    void expectDelayedCopy (const std::vector<float>& output, const std::vector<float>& input, int latency, int from)
    {
        // Needs from >= latency, or the input index wraps below zero; ASSERT stops at the first
        // mismatching sample.
        for (size_t i = (size_t) from; i < output.size(); ++i)
            ASSERT_EQ (output[i], input[i - (size_t) latency]) << "sample " << i;
    }
} // namespace

TEST (AudioCallback, OutputDoesNotDependOnHowTheHostCutsTheBuffer)
{
    const auto input = makeMusicLikeSignal (rate, 1.5);
    std::vector<StereoSignal> outputs;

    // The sizes include 1, sizes just around 512 and sizes larger than 512, so any dependence of
    // smoothing or parameter timing on block boundaries would show as a mismatch.
    for (int blockSize : { 1, 511, 512, 513, 1300, 4096 })
    {
        GlanzwerkProcessor processor;
        prepare (processor, blockSize);
        processor.setParameterValue ("in_gain", -4.0f);
        processor.setParameterValue ("out_gain", 2.5f);
        processor.setParameterValue ("dither", 3.0f);
        outputs.push_back (process (processor, input, blockSize));
    }

    // Every variant must match the block-size-1 render exactly, not just approximately.
    for (size_t k = 1; k < outputs.size(); ++k)
    {
        EXPECT_EQ (outputs[k].left, outputs[0].left) << "block size variant " << k;
        EXPECT_EQ (outputs[k].right, outputs[0].right) << "block size variant " << k;
    }
}

TEST (AudioCallback, ListeningToTheUnprocessedInputIsTheInputDelayedByTheLatency)
{
    GlanzwerkProcessor processor;
    prepare (processor);
    processor.setParameterValue ("compare", 1.0f);
    processor.setParameterValue ("match_level", 0.0f);
    processor.setParameterValue ("in_gain", 0.0f);

    const auto input = makeMusicLikeSignal (rate, 0.5);
    const auto output = process (processor, input, 700);
    const int latency = processor.getLatencySamples();
    // The latency is pinned at 132 samples here, so the check below starts at 960 + 132 = 1092.
    ASSERT_EQ (latency, 132);

    // After the 20 ms crossfade from the master the output is the delayed input, sample for sample.
    expectDelayedCopy (output.left, input.left, latency, 960 + latency);
    expectDelayedCopy (output.right, input.right, latency, 960 + latency);
}

TEST (AudioCallback, MonoRunsThroughTheScratchChannel)
{
    GlanzwerkProcessor processor;
    // Mono main bus with the sidechain disabled; the helper's left channel carries the single
    // channel.
    ASSERT_TRUE (processor.setBusesLayout (layoutWithSidechain (juce::AudioChannelSet::mono(), juce::AudioChannelSet::disabled())));
    prepare (processor);
    processor.setParameterValue ("compare", 1.0f);
    processor.setParameterValue ("match_level", 0.0f);

    const auto input = makeMusicLikeSignal (rate, 0.3);
    const auto output = process (processor, input, 512);
    // Starting at 2000 skips the 960-sample crossfade plus the latency.
    expectDelayedCopy (output.left, input.left, processor.getLatencySamples(), 2000);
}

TEST (AudioCallback, TheSidechainFeedsTheReferenceInTimeWithTheMaster)
{
    GlanzwerkProcessor processor;
    ASSERT_TRUE (processor.setBusesLayout (layoutWithSidechain (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo())));
    prepare (processor);
    processor.setParameterValue ("ref_source", 1.0f);
    processor.setParameterValue ("ref_listen", 1.0f);
    processor.setParameterValue ("compare", 1.0f); // the reference wins over the comparison
    processor.setParameterValue ("match_level", 0.0f);

    // The two signals differ only in the last argument, so output matching the reference rather
    // than the input shows the sidechain was routed.
    const auto input = makeMusicLikeSignal (rate, 0.5, 1);
    const auto reference = makeMusicLikeSignal (rate, 0.5, 2);
    const auto output = process (processor, input, 512, &reference);

    EXPECT_TRUE (processor.sidechainActive.load());
    expectDelayedCopy (output.left, reference.left, processor.getLatencySamples(), 2000);
    expectDelayedCopy (output.right, reference.right, processor.getLatencySamples(), 2000);
    // A short-term reading above -40 LUFS shows the sidechain meter actually received the
    // reference.
    EXPECT_GT (processor.sidechainShortTermLufs.load(), -40.0f);
}

TEST (AudioCallback, MetersReadWhatTheLoudnessMeterMeasures)
{
    GlanzwerkProcessor processor;
    prepare (processor);
    processor.setParameterValue ("in_gain", 6.0f);
    prepare (processor); // the gains jump to their values at prepare

    // Amplitude 0.1 raised by 6 dB is 0.1 × 1.995 ≈ 0.2, so the expected true peak is
    // 20·log10(0.2) ≈ -14 dB.
    const auto input = makeSine (rate, 4.0, 997.0, 0.1f);
    process (processor, input, 480);

    // The input meter sees the signal after the input gain; the chain passes it on.
    std::vector<float> gained (input.left);
    for (auto& x : gained)
        x *= std::pow (10.0f, 6.0f / 20.0f);

    LoudnessMeter reference;
    reference.prepare (rate);
    reference.process (gained.data(), gained.data(), (int) gained.size());

    EXPECT_NEAR (processor.inputShortTermLufs.load(), reference.shortTermLufs, 0.01);
    EXPECT_NEAR (processor.outputIntegratedLufs.load(), reference.integratedLufs, 0.05);
    EXPECT_NEAR (processor.outputMomentaryLufs.load(), reference.momentaryLufs, 0.05);
    EXPECT_NEAR (processor.outputTruePeakDb.load(), 20.0f * std::log10 (0.2f), 0.3f);
    // exchange clears the held peak while reading it.
    EXPECT_NEAR (processor.inputPeak[0].exchange (0.0f), 0.2f, 0.002f);
}

TEST (AudioCallback, CorrelationFollowsTheStereoImage)
{
    // Each case reshapes one sine and gives the inclusive range the published correlation must
    // fall in.
    struct Case { const char* what; std::function<void (StereoSignal&)> shape; float low, high; };
    const Case cases[] = {
        { "identical", [] (StereoSignal&) {}, 0.999f, 1.0f },
        { "inverted", [] (StereoSignal& s) { for (auto& x : s.right) x = -x; }, -1.0f, -0.999f },
        { "independent", [] (StereoSignal& s) {
              // Both channels are replaced by separately seeded noise, so the correlation should
              // sit near zero, within ±0.1.
              juce::Random random (7);
              for (auto& x : s.right) x = 0.1f * (random.nextFloat() * 2.0f - 1.0f);
              juce::Random other (8);
              for (auto& x : s.left) x = 0.1f * (other.nextFloat() * 2.0f - 1.0f); }, -0.1f, 0.1f },
    };

    for (const auto& c : cases)
    {
        GlanzwerkProcessor processor;
        prepare (processor);
        auto signal = makeSine (rate, 2.0, 440.0, 0.2f);
        c.shape (signal);
        process (processor, signal, 512);

        const auto value = processor.correlation.load();
        EXPECT_GE (value, c.low) << c.what;
        EXPECT_LE (value, c.high) << c.what;
    }
}

TEST (AudioCallback, CompareCrossfadesOverTwentyMilliseconds)
{
    GlanzwerkProcessor processor;
    prepare (processor);
    processor.setParameterValue ("in_gain", -6.0f);
    prepare (processor);
    processor.setParameterValue ("match_level", 0.0f);

    // A constant signal: the master is at −6 dB, the unprocessed copy (taken after the input gain) too;
    // switching the master's output gain down makes the two differ.
    // (A change lands at the next 512-sample grid point of the stream; this part ends on one.)
    processor.setParameterValue ("out_gain", -24.0f);
    // 9728 = 19 × 512, so this render ends on a grid point and the compare switch takes effect at
    // the first sample of the next call.
    StereoSignal ones { std::vector<float> (9728, 0.5f), std::vector<float> (9728, 0.5f) };
    process (processor, ones, 512);

    processor.setParameterValue ("compare", 1.0f);
    const auto output = process (processor, ones, 512);

    // The master is -6 dB input gain plus -24 dB output gain, so 0.5 × 10^(-30/20) ≈ 0.0158; the
    // dry copy has only the input gain, ≈ 0.2506.
    const float master = 0.5f * std::pow (10.0f, -30.0f / 20.0f);
    const float dry = 0.5f * std::pow (10.0f, -6.0f / 20.0f);
    // The ramp reaches step k+1 of 960 at sample k, so sample 0 is one step along, sample 480 is
    // 481/960 along and sample 959 is fully dry.
    EXPECT_NEAR (output.left[0], master + (dry - master) / 960.0f, 1e-5f);
    EXPECT_NEAR (output.left[480], master + (dry - master) * 481.0f / 960.0f, 1e-4f);
    EXPECT_NEAR (output.left[959], dry, 1e-5f);
    EXPECT_FLOAT_EQ (output.left[2000], dry);
}

TEST (AudioCallback, LevelMatchingBringsTheUnprocessedSignalToTheMastersLoudness)
{
    GlanzwerkProcessor processor;
    prepare (processor);
    processor.setParameterValue ("out_gain", 11.0f);
    processor.setParameterValue ("compare", 1.0f);

    // A 5 s tone is used so the last 48000 samples (one second) are measured after the level match
    // has settled.
    const auto input = makeSine (rate, 5.0, 997.0, 0.05f);
    const auto output = process (processor, input, 512);

    // Output 11 dB above the input, so the unprocessed signal is raised by 11 dB while compared.
    const auto n = (size_t) input.size();
    double outputEnergy = 0.0, inputEnergy = 0.0;
    for (size_t i = n - 48000; i < n; ++i)
    {
        outputEnergy += (double) output.left[i] * output.left[i];
        inputEnergy += (double) input.left[i] * input.left[i];
    }

    // The energy ratio in dB must equal the 11 dB output gain within 0.1 dB.
    EXPECT_NEAR (10.0 * std::log10 (outputEnergy / inputEnergy), 11.0, 0.1);
}

TEST (AudioCallback, AnalyserRingsFollowTheAnalyserChoice)
{
    struct Case { float choice; bool pre, post; };
    // Per this table, choice 1 fills only the pre ring, 2 only the post ring, 3 both and 0
    // neither.
    const Case cases[] = { { 0, false, false }, { 1, true, false }, { 2, false, true }, { 3, true, true } };

    for (const auto& c : cases)
    {
        GlanzwerkProcessor processor;
        prepare (processor);
        processor.setParameterValue ("analyzer", c.choice);
        // The vectorscope ring is expected to be written in every case, whatever the analyser
        // choice.
        processor.selectedModule.store (Modules::dyn);
        process (processor, makeSine (rate, 0.05, 440.0, 0.1f), 512);

        EXPECT_EQ (processor.analyserPreFifo.writeIndex.load() > 0, c.pre) << c.choice;
        EXPECT_EQ (processor.analyserPostFifo.writeIndex.load() > 0, c.post) << c.choice;
        EXPECT_GT (processor.vectorscopeFifo.writeIndex.load(), 0);
    }
}
} // namespace audio_callback_test
