#include "processor/GlanzwerkProcessor.h"

void GlanzwerkProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    for (int channel = getTotalNumInputChannels(); channel < buffer.getNumChannels(); ++channel)
        buffer.clear (channel, 0, buffer.getNumSamples());

    // Before the first prepare nothing is sized for the host's rate: audio passes unprocessed.
    if (! prepared)
        return;
}
