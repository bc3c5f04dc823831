#include "host/PluginHostFixture.h"

#include <gtest/gtest.h>

namespace host
{
juce::File builtPluginBundle()
{
    // .../Glanzwerk.vst3/Contents/x86_64-linux/Glanzwerk.so
    return juce::File (GLANZWERK_VST3_BINARY).getParentDirectory().getParentDirectory().getParentDirectory();
}

juce::PluginDescription findPluginDescription()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, builtPluginBundle().getFullPathName());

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
} // namespace host
