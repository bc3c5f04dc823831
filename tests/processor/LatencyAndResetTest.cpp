#include "dsp/Crossover.h"
#include "helpers/ProcessorRunner.h"
#include "helpers/ToneMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace latency_and_reset_test
{
using namespace testing_support;

namespace
{
    constexpr int blockSize = 480;

    StereoSignal silence (int length)
    {
        return { std::vector<float> ((size_t) length, 0.0f), std::vector<float> ((size_t) length, 0.0f) };
    }

    // The delay of a response in samples: its centre of gravity Σ n·h[n] / Σ h[n], which is the
    // group delay at 0 Hz of any filter, whatever the shape of the response.
    double centreOfGravity (const std::vector<float>& h, size_t from)
    {
        double weighted = 0.0, sum = 0.0;
        for (size_t n = from; n < h.size(); ++n)
        {
            weighted += (double) (n - from) * h[n];
            sum += h[n];
        }
        return weighted / sum;
    }
} // namespace

TEST (Latency, ImpulseAndToneAreDelayedByTheReportedLatencyWithTheExciterOnOrOff)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (bool exciterOn : { false, true })
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, exciter " << (exciterOn ? "on" : "off"));
            auto prepared = [&]
            {
                auto processor = std::make_unique<GlanzwerkProcessor>();
                processor->setParameterValue ("exc_on", exciterOn ? 1.0f : 0.0f);
                processor->setParameterValue ("exc_bands", 1.0f); // one band: the crossover passes unchanged
                processor->prepareToPlay (rate, blockSize);
                return processor;
            };

            auto forImpulse = prepared();
            const int latency = forImpulse->getLatencySamples();
            EXPECT_EQ (latency, (int) std::lround (0.0015 * rate) + 24 + 32 + 4);

            // An impulse: its centre of gravity lands on the latency. (More than 12 dB below the
            // maximizer's ceiling, where its band limit stays out.)
            const size_t at = 1000;
            auto impulse = silence ((int) (rate * 0.2));
            impulse.left[at] = impulse.right[at] = 0.2f;
            const auto response = process (*forImpulse, impulse, blockSize);
            EXPECT_NEAR (centreOfGravity (response.left, at), latency, 0.02);
            if (! exciterOn)
            {
                EXPECT_EQ (response.left[at + (size_t) latency], 0.2f);
            }

            // A 1 kHz tone: its phase lag is the latency.
            auto forTone = prepared();
            const size_t count = (size_t) rate;
            const auto tone = makeSine (rate, 1.0, 1000.0, 0.2f);
            const auto output = process (*forTone, tone, blockSize);
            const auto gain = tone_measure::phasorOf (output.left.data(), count / 2, count, rate, 1000.0)
                              / tone_measure::phasorOf (tone.left.data(), count / 2, count, rate, 1000.0);
            const double delay = -std::arg (gain) / (2.0 * tone_measure::pi * 1000.0 / rate);
            const double period = rate / 1000.0;
            EXPECT_NEAR (std::remainder (delay - latency, period), 0.0, 0.05);
            EXPECT_NEAR (std::abs (gain), 1.0, 1e-3);
        }
}

TEST (Latency, SeveralExciterBandsAddOnlyTheOversamplerToTheCrossoversOwnPhase)
{
    // With bands, the crossover's all-pass moves the phase by itself: the exciter's path must be
    // that all-pass delayed by exactly the oversampler's share of the latency.
    const double rate = 48000.0, hz = 1000.0;
    GlanzwerkProcessor processor;
    processor.setParameterValue ("exc_on", 1.0f);
    processor.prepareToPlay (rate, blockSize);
    const int oversamplerShare = processor.getLatencySamples() - (int) std::lround (0.0015 * rate) - 24 - 32;

    const auto tone = makeSine (rate, 1.0, hz, 0.25f);
    const auto output = process (processor, tone, blockSize);
    const size_t count = tone.left.size();
    const auto gain = tone_measure::phasorOf (output.left.data(), count / 2, count, rate, hz)
                      / tone_measure::phasorOf (tone.left.data(), count / 2, count, rate, hz);

    // The same crossover (the exciter's default splits, run at twice the rate) on its own.
    Crossover crossover;
    crossover.sampleRate = 2.0 * rate;
    crossover.reset();
    const float splits[Crossover::maxSplits] = { 200.0f, 2000.0f, 8000.0f };
    crossover.setSplits (3, splits);
    std::vector<float> split (2 * count);
    for (size_t n = 0; n < split.size(); ++n)
    {
        double bands[Crossover::maxBands];
        crossover.split (0, 0.25 * std::sin (2.0 * tone_measure::pi * hz * (double) n / (2.0 * rate)), bands);
        split[n] = (float) (bands[0] + bands[1] + bands[2]);
    }
    const auto allPass = tone_measure::phasorOf (split.data(), count, 2 * count, 2.0 * rate, hz) / std::complex<double> (0.0, -0.25);

    const double delay = -std::arg (gain / allPass) / (2.0 * tone_measure::pi * hz / rate);
    EXPECT_NEAR (std::remainder (delay - processor.getLatencySamples(), rate / hz), 0.0, 0.05) << oversamplerShare;
}

TEST (Reset, SilenceAfterResetIsExactlyZeroWithEveryModuleOn)
{
    for (bool callReset : { false, true })
    {
        GlanzwerkProcessor processor;
        for (int m = 0; m < Modules::count; ++m)
            processor.setParameterValue (juce::String (moduleKeys[m]) + "_on", 1.0f);
        for (int k = 0; k < Modules::maxModuleBands; ++k)
        {
            processor.setParameterValue (makeModuleBandParamId ("exc", k, "drive"), 60.0f);
            processor.setParameterValue (makeModuleBandParamId ("imp", k, "punch"), 50.0f);
            processor.setParameterValue (makeModuleBandParamId ("img", k, "stereoize"), 50.0f);
        }
        processor.setParameterValue (makeEqBandParamId (0, "used"), 1.0f);
        processor.setParameterValue (makeEqBandParamId (0, "gain"), 6.0f);
        processor.setParameterValue ("max_gain", 6.0f);
        processor.prepareToPlay (48000.0, blockSize);

        process (processor, makeMusicLikeSignal (48000.0, 1.0), blockSize);
        if (callReset)
            processor.reset();
        const auto after = process (processor, silence (48000), blockSize);

        float largest = 0.0f;
        for (int n = 0; n < after.size(); ++n)
            largest = std::max ({ largest, std::abs (after.left[(size_t) n]), std::abs (after.right[(size_t) n]) });

        if (callReset)
            EXPECT_EQ (largest, 0.0f);
        else
            EXPECT_GT (largest, 1e-2f); // without reset the look-ahead and the filters replay what they heard
    }
}
} // namespace latency_and_reset_test
