#include "host/PluginHostFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

// The host's own bypass switch, as the VST3 wrapper offers it: bypassed audio is the input delayed
// by exactly the latency the plug-in reports, and switching crossfades instead of jumping.
namespace
{
    constexpr int blockSize = 512;

    // The look-ahead, the true-peak alignment, the maximizer's band limit and the exciter's
    // oversampler (stood in for while it is off).
    int expectedLatency (double rate)
    {
        return std::max (8, (int) std::lround (0.0015 * rate)) + 24 + 32 + 4;
    }

    struct Hosted
    {
        std::unique_ptr<juce::AudioPluginInstance> plugin;
        juce::AudioProcessorParameter* bypass = nullptr;

        explicit Hosted (double rate)
        {
            juce::String error;
            plugin = host::loadPlugin (rate, blockSize, error);
            EXPECT_NE (plugin, nullptr) << error;

            if (plugin != nullptr)
            {
                bypass = plugin->getBypassParameter();
                plugin->prepareToPlay (rate, blockSize);
                EXPECT_TRUE (host::waitForLatency (*plugin, expectedLatency (rate))) << plugin->getLatencySamples();
            }
        }

        ~Hosted()
        {
            if (plugin != nullptr)
                plugin->releaseResources();
        }

        void set (const char* name, float realValue)
        {
            auto* parameter = host::findParameterByName (*plugin, juce::String::fromUTF8 (name));
            ASSERT_NE (parameter, nullptr) << name;
            parameter->setValueNotifyingHost (parameter->getValueForText (juce::String (realValue)));
        }

        /** Runs a mono signal on both channels in host blocks; before each block, beforeBlock (its
            first sample index) may change the bypass. Returns the left output. */
        std::vector<float> run (const std::vector<float>& input, const std::function<void (size_t)>& beforeBlock)
        {
            const int channels = std::max (plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels());
            std::vector<float> output (input.size());
            juce::AudioBuffer<float> buffer (channels, blockSize);
            juce::MidiBuffer midi;

            for (size_t start = 0; start < input.size(); start += blockSize)
            {
                beforeBlock (start);
                const int n = (int) std::min ((size_t) blockSize, input.size() - start);
                buffer.setSize (channels, n, false, false, true);
                buffer.clear();
                buffer.copyFrom (0, 0, input.data() + start, n);
                buffer.copyFrom (1, 0, input.data() + start, n);
                plugin->processBlock (buffer, midi);
                EXPECT_EQ (buffer.getSample (0, n - 1), buffer.getSample (1, n - 1));
                std::copy (buffer.getReadPointer (0), buffer.getReadPointer (0) + n, output.begin() + (long) start);
            }

            return output;
        }

        void setBypassed (bool bypassed) { bypass->setValueNotifyingHost (bypassed ? 1.0f : 0.0f); }
    };

    float largestStep (const std::vector<float>& signal, size_t from)
    {
        float largest = 0.0f;

        for (size_t i = from + 1; i < signal.size(); ++i)
            largest = std::max (largest, std::abs (signal[i] - signal[i - 1]));

        return largest;
    }
} // namespace

TEST (HostBypass, AnImpulseIsDelayedByTheReportedLatencyActiveAndBypassed)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        for (bool bypassed : { false, true })
        {
            SCOPED_TRACE (juce::String (rate) + (bypassed ? " Hz, bypassed" : " Hz, active"));
            Hosted hosted (rate);
            ASSERT_NE (hosted.plugin, nullptr);
            ASSERT_NE (hosted.bypass, nullptr) << "the VST3 wrapper offers the host a bypass parameter";

            const int latency = hosted.plugin->getLatencySamples();

            // The impulse comes after the 20 ms fade of a bypass switched on at the start.
            std::vector<float> input ((size_t) (rate * 0.5), 0.0f);
            const auto impulseAt = (size_t) (rate * 0.1) + 3;
            input[impulseAt] = 0.2f; // more than 12 dB below the ceiling, where the band limit stays out

            const auto output = hosted.run (input, [&] (size_t start) { if (start == 0) hosted.setBypassed (bypassed); });

            for (size_t i = 0; i < output.size(); ++i)
                ASSERT_EQ (output[i], i == impulseAt + (size_t) latency ? 0.2f : 0.0f) << "sample " << i;
        }
    }
}

TEST (HostBypass, SwitchingInTheMiddleOfAToneCrossfadesWithoutAJump)
{
    constexpr double rate = 48000.0;
    Hosted hosted (rate);
    ASSERT_NE (hosted.plugin, nullptr);
    ASSERT_NE (hosted.bypass, nullptr);

    // The master 12 dB below the bypassed signal: without a crossfade every switch is a jump of
    // up to three quarters of the amplitude; without the delay, a jump in phase.
    hosted.set ("Ausgang", -12.0f);
    hosted.plugin->prepareToPlay (rate, blockSize);

    constexpr float amplitude = 0.5f;
    constexpr double frequency = 1000.0;
    std::vector<float> tone ((size_t) rate * 2);

    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency * (double) i / rate);

    // Switched at block starts that are not multiples of the 1 kHz period, twice each way, once
    // back again before a fade could finish.
    const size_t switchOn[] = { 50 * blockSize, 120 * blockSize, 160 * blockSize };
    const size_t switchOff[] = { 100 * blockSize, 121 * blockSize };

    const auto output = hosted.run (tone, [&] (size_t start)
    {
        for (auto at : switchOn)
            if (start == at)
                hosted.setBypassed (true);

        for (auto at : switchOff)
            if (start == at)
                hosted.setBypassed (false);
    });

    // The largest step of the tone itself, plus what a 20 ms fade between the two levels adds.
    const auto toneStep = amplitude * (float) (2.0 * std::sin (juce::MathConstants<double>::pi * frequency / rate));
    const auto fadeStep = amplitude * 0.75f / (float) (0.02 * rate);
    EXPECT_LE (largestStep (output, 4800), toneStep + 2.0f * fadeStep);

    // Both ends are what they should be: the master at -12 dB, the bypass at the tone's level.
    auto peakAround = [&output] (size_t at)
    {
        float peak = 0.0f;
        for (size_t i = at; i < at + 4800; ++i)
            peak = std::max (peak, std::abs (output[i]));
        return peak;
    };

    EXPECT_NEAR (peakAround (30 * blockSize), amplitude * std::pow (10.0f, -12.0f / 20.0f), 1e-3);
    EXPECT_NEAR (peakAround (80 * blockSize), amplitude, 1e-3);
    EXPECT_NEAR (peakAround (140 * blockSize), amplitude * std::pow (10.0f, -12.0f / 20.0f), 1e-3);
    EXPECT_NEAR (peakAround (170 * blockSize), amplitude, 1e-3);
}
