/*
 * Drives the plug-in's nine-module chain through the VST3 host: HostedChain loads an instance,
 * sets parameters by their real value through each parameter's own text conversion, rewrites the
 * chain order inside the saved state, and runs stereo program material in 512-sample blocks. The
 * tests check that default settings pass the signal unchanged apart from the reported delay, that
 * reordering changes the output only for modules that do not commute, and that each module's
 * switch removes exactly that module. run prepares and releases the instance itself, so parameters
 * and order must be set before calling it.
 */
#include "host/PluginHostFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace module_chain_test
{
// The module chain as a host drives it: parameters by name through the host, the chain order
// through the saved state (it is not a parameter).
namespace
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;

    struct Signal
    {
        std::vector<float> left, right;
    };

    // Fixed seed 11 makes every call return the same samples, which the comparisons between
    // separately loaded instances rely on.
    Signal makeProgramMaterial (int length, float levelDb)
    {
        Signal s { std::vector<float> ((size_t) length), std::vector<float> ((size_t) length) };
        juce::Random random (11);
        const auto amplitude = std::pow (10.0f, levelDb / 20.0f);
        double low = 0.0, lowRight = 0.0;

        for (int i = 0; i < length; ++i)
        {
            const double t = i / rate;
            // One-pole low-pass of white noise (y = 0.95 y + 0.05 x), with independent noise per
            // channel so left and right differ.
            low = 0.95 * low + 0.05 * (random.nextDouble() * 2.0 - 1.0);
            lowRight = 0.95 * lowRight + 0.05 * (random.nextDouble() * 2.0 - 1.0);
            // A 110 Hz tone slowly amplitude-modulated plus a 2500 Hz tone at half level.
            const double tone = std::sin (2.0 * juce::MathConstants<double>::pi * 110.0 * t) * (0.5 + 0.5 * std::sin (6.0 * t))
                                + 0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * 2500.0 * t);
            // Different tone weights on the two channels give a side signal, so the imager has
            // something to act on.
            s.left[(size_t) i] = amplitude * (float) (0.6 * tone + 2.0 * low);
            s.right[(size_t) i] = amplitude * (float) (0.5 * tone + 2.0 * lowRight);
        }

        return s;
    }

    struct HostedChain
    {
        std::unique_ptr<juce::AudioPluginInstance> plugin;

        HostedChain()
        {
            juce::String error;
            plugin = host::loadPlugin (rate, blockSize, error);
            // EXPECT keeps the constructor going; a null plugin is only reported here.
            EXPECT_NE (plugin, nullptr) << error;
        }

        void set (const char* name, float realValue)
        {
            auto* parameter = host::findParameterByName (*plugin, juce::String::fromUTF8 (name));
            ASSERT_NE (parameter, nullptr) << name;

            // Find the normalised value whose text reads back as the wanted real value: the host only
            // speaks 0 … 1, so go through the parameter's own text conversion.
            parameter->setValueNotifyingHost (parameter->getValueForText (juce::String (realValue)));
        }

        // The host keeps the plug-in's own state block inside its VST3 wrapper: change "order" in there.
        void setOrder (const juce::String& order)
        {
            // The host state is XML whose IComponent child holds the plug-in's own binary XML
            // block as base64; it is unpacked in that order, changed, and packed back in reverse.
            juce::MemoryBlock hostState;
            plugin->getStateInformation (hostState);
            auto wrapper = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
            ASSERT_NE (wrapper, nullptr);
            auto* component = wrapper->getChildByName ("IComponent");
            ASSERT_NE (component, nullptr);

            juce::MemoryBlock ownState;
            ASSERT_TRUE (ownState.fromBase64Encoding (component->getAllSubText()));
            auto xml = juce::AudioProcessor::getXmlFromBinary (ownState.getData(), (int) ownState.getSize());
            ASSERT_NE (xml, nullptr);
            // Makes sure the decoded block is the plug-in's own root element before changing it.
            ASSERT_TRUE (xml->hasTagName ("GLANZWERK"));
            xml->setAttribute ("order", order);
            juce::AudioProcessor::copyXmlToBinary (*xml, ownState);

            // The old base64 text is deleted first, otherwise it would stay next to the new text.
            component->deleteAllTextElements();
            component->addTextElement (ownState.toBase64Encoding());
            juce::AudioProcessor::copyXmlToBinary (*wrapper, hostState);
            // The whole wrapper state goes back to the instance, as a host would restore it.
            plugin->setStateInformation (hostState.getData(), (int) hostState.getSize());
        }

        Signal run (const Signal& input)
        {
            // Prepared per run, so every run starts from the freshly prepared state.
            plugin->prepareToPlay (rate, blockSize);
            const int channels = std::max (plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels());
            Signal output { std::vector<float> (input.left.size()), std::vector<float> (input.left.size()) };
            juce::AudioBuffer<float> buffer (channels, blockSize);
            juce::MidiBuffer midi;

            for (size_t start = 0; start < input.left.size(); start += blockSize)
            {
                const int n = (int) std::min ((size_t) blockSize, input.left.size() - start);
                // Only the last block can be shorter: 48000 samples are 93 full blocks and one of
                // 384, 24000 are 46 full blocks and one of 448.
                buffer.setSize (channels, n, false, false, true);
                // Cleared so channels beyond the first two, such as a sidechain, carry silence.
                buffer.clear();
                buffer.copyFrom (0, 0, input.left.data() + start, n);
                buffer.copyFrom (1, 0, input.right.data() + start, n);
                plugin->processBlock (buffer, midi);
                std::copy (buffer.getReadPointer (0), buffer.getReadPointer (0) + n, output.left.begin() + (long) start);
                std::copy (buffer.getReadPointer (1), buffer.getReadPointer (1) + n, output.right.begin() + (long) start);
            }

            plugin->releaseResources();
            return output;
        }
    };

    // Largest absolute sample difference over both channels from index from onward; both signals
    // are expected to have the same length.
    double largestDifference (const Signal& a, const Signal& b, size_t from = 0)
    {
        double largest = 0.0;
        for (size_t i = from; i < a.left.size(); ++i)
            largest = std::max ({ largest, (double) std::abs (a.left[i] - b.left[i]), (double) std::abs (a.right[i] - b.right[i]) });
        return largest;
    }

    // Settings that make each module clearly audible on program material.
    void makeEveryModuleAudible (HostedChain& chain)
    {
        chain.set ("EQ 2 vorhanden", 1);
        chain.set ("EQ 2 Gain", 6);
        chain.set ("EQ 2 Frequenz", 2000);
        chain.set ("Tonbalance Stärke", 100);
        chain.set ("Tonbalance Neigung", 2);
        chain.set ("Dynamik 1 Schwelle", -40);
        chain.set ("Dynamik 2 Schwelle", -40);
        chain.set ("Dynamik 2 Ratio", 8);
        chain.set ("Bassfokus Gain", 6);
        chain.set ("Impact 1 Punch", 80);
        chain.set ("Impact 2 Punch", -80);
        chain.set ("Exciter 2 Menge", 80);
        chain.set ("Exciter 3 Menge", 80);
        chain.set ("Imager 2 Breite", 80);
        chain.set ("Imager 3 Stereoize", 80);
        chain.set ("Maximizer Gain", 12);
    }

    // The positions in this array are the module indices used in the order strings and in the m
    // checks of the switch test (0 equaliser, 4 bass focus, 6 exciter, 7 imager, 8 maximizer).
    const char* const moduleSwitches[] = { "Equalizer aktiv", "Match-EQ aktiv", "Tonbalance aktiv", "Dynamik aktiv",
                                           "Bassfokus aktiv", "Impact aktiv", "Exciter aktiv", "Imager aktiv",
                                           "Maximizer aktiv" };
} // namespace

TEST (ModuleChain, DefaultSettingsPassTheSignalDelayedByTheReportedLatency)
{
    HostedChain chain;
    const auto input = makeProgramMaterial (48000, -20.0f);
    const auto output = chain.run (input);

    // Read after run, once the host has caught up with the latency announced during preparation.
    ASSERT_TRUE (host::waitForLatency (*chain.plugin, 132)) << chain.plugin->getLatencySamples();
    const int latency = chain.plugin->getLatencySamples();

    // The equaliser without bands and the maximizer below its ceiling are transparent; the
    // maximizer's look-ahead and the switched-off exciter's stand-in delay are the only change.
    for (size_t i = (size_t) latency; i < input.left.size(); ++i)
    {
        ASSERT_EQ (output.left[i], input.left[i - (size_t) latency]) << i;
        ASSERT_EQ (output.right[i], input.right[i - (size_t) latency]) << i;
    }
}

TEST (ModuleChain, ReorderingMattersOnlyWhereModulesDoNotCommute)
{
    const auto input = makeProgramMaterial (24000, -14.0f);

    // A fresh instance per order with an EQ band and a stereo width set; nonlinear adds the
    // exciter and a compressor at a low threshold and high ratio.
    auto runWithOrder = [&input] (const juce::String& order, bool nonlinear)
    {
        HostedChain chain;
        chain.set ("EQ 2 vorhanden", 1);
        chain.set ("EQ 2 Gain", 6);
        chain.set ("EQ 2 Frequenz", 2000);
        chain.set ("Imager aktiv", 1);
        chain.set ("Imager 2 Breite", 60);

        if (nonlinear)
        {
            chain.set ("Exciter aktiv", 1);
            chain.set ("Exciter 2 Menge", 100);
            chain.set ("Dynamik aktiv", 1);
            chain.set ("Dynamik 2 Schwelle", -40);
            chain.set ("Dynamik 2 Ratio", 10);
        }

        chain.setOrder (order);
        return chain.run (input);
    };

    // Equaliser (the same filter on both channels) and imager (a mid/side matrix per band) commute
    // up to rounding once the imager's width has glided to its setting; the compressor and the
    // saturation do not.
    const auto eqFirst = runWithOrder ("0 1 2 3 4 5 6 7 8", false);
    const auto imagerFirst = runWithOrder ("7 1 2 3 4 5 6 0 8", false);
    // Compared only from sample 12000, a quarter second in, after the imager's width has glided to
    // its setting.
    EXPECT_LT (largestDifference (eqFirst, imagerFirst, 12000), 1e-5);

    const auto dynamicsFirst = runWithOrder ("3 6 0 1 2 4 5 7 8", true);
    const auto exciterFirst = runWithOrder ("6 3 0 1 2 4 5 7 8", true);
    // With saturation and compression swapped the outputs must clearly differ, by more than 0.01.
    EXPECT_GT (largestDifference (dynamicsFirst, exciterFirst), 1e-2);
}

TEST (ModuleChain, EachSwitchRemovesExactlyItsModule)
{
    const auto input = makeProgramMaterial (24000, -16.0f);

    HostedChain reference;
    makeEveryModuleAudible (reference);
    for (auto* name : moduleSwitches)
        reference.set (name, 1);
    const auto allOn = reference.run (input);

    for (int m = 0; m < 9; ++m)
    {
        // Switched off, the module's own settings no longer matter…
        HostedChain off;
        makeEveryModuleAudible (off);
        for (auto* name : moduleSwitches)
            off.set (name, 1);
        off.set (moduleSwitches[m], 0);
        const auto withoutModule = off.run (input);

        // Same as the other instance, but with the switches set before the audible settings.
        HostedChain offAtDefaults;
        for (auto* name : moduleSwitches)
            offAtDefaults.set (name, 1);
        makeEveryModuleAudible (offAtDefaults);
        offAtDefaults.set (moduleSwitches[m], 0);
        // The setting of the module switched off is put back to neutral (for the four modules
        // whose settings are raised this way); if that module still acted, the outputs would
        // differ.
        offAtDefaults.set ("Maximizer Gain", m == 8 ? 0.0f : 12.0f);
        offAtDefaults.set ("EQ 2 Gain", m == 0 ? 0.0f : 6.0f);
        offAtDefaults.set ("Bassfokus Gain", m == 4 ? 0.0f : 6.0f);
        offAtDefaults.set ("Exciter 2 Menge", m == 6 ? 0.0f : 80.0f);
        // Exact equality: a switched-off module must leave no trace of its settings at all.
        EXPECT_EQ (largestDifference (withoutModule, offAtDefaults.run (input)), 0.0) << moduleSwitches[m];

        // …and every module was audible while on (the Match-EQ has nothing to match without a reference).
        if (m != 1)
        {
            // More than 0.001 difference to the all-on run shows that removing module m changed
            // the sound.
            EXPECT_GT (largestDifference (withoutModule, allOn), 1e-3) << moduleSwitches[m];
        }
    }
}
} // namespace module_chain_test
