#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// Loads the built Glanzwerk.vst3 through JUCE's own VST3 hosting code, as a host does.
namespace host
{
    /** The bundle folder Glanzwerk.vst3 of this build. */
    juce::File builtPluginBundle();

    /** The description the VST3 format finds in the bundle (fails the test when there is none). */
    juce::PluginDescription findPluginDescription();

    /** A new instance, or null with the host's error message in error. */
    std::unique_ptr<juce::AudioPluginInstance> loadPlugin (double sampleRate, int blockSize, juce::String& error);

    /** The parameter with the given name among the instance's parameters, or null. */
    juce::AudioProcessorParameter* findParameterByName (juce::AudioPluginInstance& instance, const juce::String& name);

    /** Runs the message loop until the host reads the expected latency: the plug-in announces a new
        one through the host's restart callback on the message thread. False only when the watchdog
        time ran out first. */
    bool waitForLatency (juce::AudioPluginInstance& instance, int expectedSamples);
} // namespace host
