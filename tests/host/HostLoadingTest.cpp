/*
 * Loads the plug-in through JUCE's VST3 hosting in a fixture and checks what a host sees of it:
 * the description and parameter count, parameter value texts, which bus layouts are accepted, the
 * reported latency at several rates, unity gain on a sine, and a state round trip into a second
 * instance. SetUp loads one instance per test at 48 kHz with 512-sample blocks, so tests that
 * process audio call prepareToPlay themselves first. parameter() looks names up in the host's
 * parameter list, and a name that isn't there is recorded as a failure.
 */
#include "host/PluginHostFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    struct HostLoading : ::testing::Test
    {
        std::unique_ptr<juce::AudioPluginInstance> plugin;

        void SetUp() override
        {
            juce::String error;
            plugin = host::loadPlugin (48000.0, 512, error);
            // A fatal failure in SetUp makes gtest skip the test body, so no test runs with a null
            // plugin.
            ASSERT_NE (plugin, nullptr) << error;
        }

        juce::AudioProcessorParameter& parameter (const char* name)
        {
            auto* p = host::findParameterByName (*plugin, juce::String::fromUTF8 (name));
            // ASSERT_* can only be used in functions returning void, so a missing name is only
            // recorded here.
            EXPECT_NE (p, nullptr) << name;
            return *p;
        }
    };
} // namespace

TEST_F (HostLoading, TheHostSeesNameMakerVersionAndEveryParameter)
{
    const auto description = host::findPluginDescription();
    EXPECT_EQ (description.name, "Glanzwerk");
    EXPECT_EQ (description.manufacturerName, "Brannvik Audio");
    EXPECT_EQ (description.version, GLANZWERK_PROJECT_VERSION);
    EXPECT_EQ (plugin->getName(), "Glanzwerk");

    // The VST3 wrapper adds the host's bypass parameter to the list, so it is left out and only
    // the plug-in's own parameters count toward 196.
    int ownParameters = 0;
    for (auto* p : plugin->getParameters())
        if (p != plugin->getBypassParameter())
            ++ownParameters;

    EXPECT_EQ (ownParameters, 196);
}

TEST_F (HostLoading, ValueTextsReachTheHost)
{
    // Each case gives a normalised value and the exact text the host must show for it; the same
    // parameter may appear twice to check two points of its range.
    struct Case { const char* name; float normalised; const char* text; };
    const Case cases[] = {
        { "EQ 1 Frequenz", 0.5f, "1.00 kHz" },
        { "Dynamik 1 Ratio", 0.5f, "3.0:1" },
        { "Dynamik 1 Ratio", 1.0f, "20:1" },
        { "Eingang", 0.5f, "0.0 dB" },
        { "Eingang", 1.0f, "+24.0 dB" },
        { "Maximizer Decke", 0.0f, "-6.0 dB" },
        { "Tonbalance Neigung", 0.75f, "+1.5 dB/Okt" },
        { "Imager 1 Breite", 0.0f, "-100 %" },
        { "Bassfokus Kontrast", 1.0f, "+100 %" },
        { "EQ 2 Q", 0.0f, "0.10" },
        { "EQ 2 Attack", 0.5f, "10 ms" },
        { "Maximizer Charakter", 0.5f, "5.0" },
        { "Tonbalance Ziel", 1.0f, "Eigene Zielkurve" },
        { "Exciter 1 Art", 0.0f, "Röhre" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (parameter (c.name).getText (c.normalised, 100), juce::String::fromUTF8 (c.text)) << c.name;
}

TEST_F (HostLoading, BusLayoutsAreAcceptedAndRefusedThroughTheHost)
{
    using Set = juce::AudioChannelSet;

    // Main input, a sidechain input and a main output that always has the same set as the main
    // input.
    auto layout = [] (Set main, Set sidechain)
    {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add (main);
        l.inputBuses.add (sidechain);
        l.outputBuses.add (main);
        return l;
    };

    // Stereo with or without a sidechain and mono with a mono sidechain are accepted; a 5.1 main
    // bus is refused.
    EXPECT_TRUE (plugin->checkBusesLayoutSupported (layout (Set::stereo(), Set::stereo())));
    EXPECT_TRUE (plugin->checkBusesLayoutSupported (layout (Set::stereo(), Set::disabled())));
    EXPECT_TRUE (plugin->checkBusesLayoutSupported (layout (Set::mono(), Set::mono())));
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (layout (Set::create5point1(), Set::disabled())));
}

TEST_F (HostLoading, ReportsItsLatencyAtActivationWithoutARestart)
{
    // This host reads the latency while it activates the plug-in, before any restart could
    // arrive; at the default rate the first reading must already be right.
    plugin->prepareToPlay (48000.0, 512);
    // 132 follows the latency formula of the bypass test: lround (0.0015 × 48000) = 72, plus 24 +
    // 32 + 4. No waitForLatency here, because the first reading after prepareToPlay must already
    // be right.
    EXPECT_EQ (plugin->getLatencySamples(), 132);
}

TEST_F (HostLoading, ReportsItsLatencyAtEachRate)
{
    // At 44100 Hz lround (66.15) = 66 gives 66 + 60 = 126; at 96000 Hz 144 + 60 = 204.
    const std::pair<double, int> cases[] = { { 44100.0, 126 }, { 48000.0, 132 }, { 96000.0, 204 } };

    for (auto [rate, latency] : cases)
    {
        plugin->prepareToPlay (rate, 512);
        EXPECT_TRUE (host::waitForLatency (*plugin, latency)) << rate << " Hz: " << plugin->getLatencySamples();
        // Released before the next iteration prepares the same instance at another rate.
        plugin->releaseResources();
    }
}

TEST_F (HostLoading, AudioPassesAtItsLevel)
{
    plugin->prepareToPlay (48000.0, 512);
    const int channels = std::max (plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels());
    // A sine with peak 0.1 × √2 ≈ 0.141 has an RMS of 0.1, that is −20 dBFS.
    const auto amplitude = std::pow (10.0f, -20.0f / 20.0f) * std::sqrt (2.0f);

    double inputEnergy = 0, outputEnergy = 0;
    int64_t sampleIndex = 0;
    juce::MidiBuffer midi;

    // The first 10 blocks (5120 samples) are left out of both sums so the start of the delayed
    // output does not count; over the remaining 90 blocks of a steady tone the shift by the
    // latency changes the energy only slightly.
    for (int block = 0; block < 100; ++block)
    {
        juce::AudioBuffer<float> buffer (channels, 512);
        buffer.clear();

        for (int i = 0; i < 512; ++i, ++sampleIndex)
        {
            const auto x = amplitude * std::sin (2.0f * juce::MathConstants<float>::pi * 997.0f * (float) sampleIndex / 48000.0f);
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, x);

            // Counted twice because the same sample goes to both channels.
            if (block >= 10)
                inputEnergy += 2.0 * x * x;
        }

        plugin->processBlock (buffer, midi);

        if (block >= 10)
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    outputEnergy += (double) buffer.getSample (ch, i) * buffer.getSample (ch, i);
    }

    // The energy ratio in dB must be within ±0.1 dB of zero.
    EXPECT_NEAR (10.0 * std::log10 (outputEnergy / inputEnergy), 0.0, 0.1);
}

TEST_F (HostLoading, StateOfOneInstanceRestoresIntoAFreshOne)
{
    // Values are set as normalised 0…1 numbers, as a host sends them.
    parameter ("Maximizer Decke").setValueNotifyingHost (0.25f);
    parameter ("EQ 3 Frequenz").setValueNotifyingHost (0.8f);
    parameter ("Dynamik aktiv").setValueNotifyingHost (1.0f);

    juce::MemoryBlock state;
    plugin->getStateInformation (state);

    juce::String error;
    auto fresh = host::loadPlugin (48000.0, 512, error);
    ASSERT_NE (fresh, nullptr) << error;
    fresh->setStateInformation (state.getData(), (int) state.getSize());

    // "Maximizer Gain" is not changed, so it checks that an untouched parameter also arrives at
    // the same default value.
    for (auto* name : { "Maximizer Decke", "EQ 3 Frequenz", "Dynamik aktiv", "Maximizer Gain" })
        EXPECT_NEAR (host::findParameterByName (*fresh, name)->getValue(), parameter (name).getValue(), 1e-5f) << name;
}
