/*
 * Finds the VST3 bundle of the build, or an installed one named in an environment variable, reads
 * its plug-in description with JUCE's VST3 format and creates instances from that description.
 * Parameter lookup by name and waiting for an announced latency are the helpers the host tests
 * share.
 */
#include "host/PluginHostFixture.h"

#include "helpers/MessagePump.h"

#include <gtest/gtest.h>

namespace host
{
juce::File builtPluginBundle()
{
    // The install test points the host at an installed copy instead of the build folder's.
    if (const auto installed = juce::SystemStats::getEnvironmentVariable ("GLANZWERK_TEST_VST3_BUNDLE", {}); installed.isNotEmpty())
        return juce::File (installed);

    // .../Glanzwerk.vst3/Contents/x86_64-linux/Glanzwerk.so
    return juce::File (GLANZWERK_VST3_BINARY).getParentDirectory().getParentDirectory().getParentDirectory();
}

juce::PluginDescription findPluginDescription()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, builtPluginBundle().getFullPathName());

    // Exactly one plug-in is expected in the bundle; with none an empty description is returned.
    EXPECT_EQ (found.size(), 1) << builtPluginBundle().getFullPathName();
    return found.isEmpty() ? juce::PluginDescription() : *found.getFirst();
}

std::unique_ptr<juce::AudioPluginInstance> loadPlugin (double sampleRate, int blockSize, juce::String& error)
{
    juce::VST3PluginFormat format;
    return format.createInstanceFromDescription (findPluginDescription(), sampleRate, blockSize, error);
}

juce::AudioProcessorParameter* findParameterByName (juce::AudioPluginInstance& instance, const juce::String& name)
{
    for (auto* parameter : instance.getParameters())
        if (parameter->getName (200) == name)
            return parameter;

    return nullptr;
}

bool waitForLatency (juce::AudioPluginInstance& instance, int expectedSamples)
{
    // The latency is polled while messages are pumped, because the plug-in announces a change
    // through the host's restart callback on the message thread.
    return pumpMessagesUntil ([&] { return instance.getLatencySamples() == expectedSamples; });
}
} // namespace host
