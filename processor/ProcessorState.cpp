#include "processor/GlanzwerkProcessor.h"

#include <cmath>

namespace
{
    // A stored value that is not a finite number (text such as "1e999") would reach the audio
    // path unchecked: such a parameter takes its default instead.
    void replaceNonFiniteValuesWithDefaults (juce::XmlElement& root, juce::AudioProcessorValueTreeState& apvts)
    {
        for (auto* param : root.getChildWithTagNameIterator ("PARAM"))
        {
            if (! param->hasAttribute ("value") || std::isfinite (param->getDoubleAttribute ("value")))
                continue;

            if (auto* parameter = apvts.getParameter (param->getStringAttribute ("id")))
                param->setAttribute ("value", (double) parameter->convertFrom0to1 (parameter->getDefaultValue()));
            else
                param->removeAttribute ("value");
        }
    }
} // namespace

void GlanzwerkProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const juce::ScopedLock lock (stateLock);

    if (auto xml = apvts.copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

void GlanzwerkProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto xml = getXmlFromBinary (data, sizeInBytes);

    if (xml == nullptr || ! xml->hasTagName (apvts.state.getType()))
        return;

    replaceNonFiniteValuesWithDefaults (*xml, apvts);

    const juce::ScopedLock lock (stateLock);
    apvts.replaceState (juce::ValueTree::fromXml (*xml));

    const auto fields = juce::StringArray::fromTokens (apvts.state.getProperty ("order").toString(), " ", "");

    if (fields.size() == Modules::count)
    {
        int order[Modules::count];

        for (int i = 0; i < Modules::count; ++i)
            order[i] = fields[i].getIntValue();

        applyOrder (order);
    }

    // A stored order that was refused must not linger in the tree: it mirrors the order in use.
    writeOrderProperty();

    readTargetCurveState();
}
