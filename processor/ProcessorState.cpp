#include "processor/GlanzwerkProcessor.h"

#include "processor/ExactParameterValue.h"

// Saving is a plain serialisation of the state tree: the timer and the own target curve keep its
// children current while the instance runs. A host may call both functions on a thread of its
// own; stateLock serialises every access to the tree (the audio thread never takes it).

void GlanzwerkProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const juce::ScopedLock lock (stateLock);

    if (auto xml = apvts.copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

void GlanzwerkProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Damaged, foreign or hostile blocks are refused here, before anything changes.
    auto decoded = state::decodeBlock (data, sizeInBytes);

    if (! decoded.has_value())
        return;

    {
        const juce::ScopedLock lock (stateLock);
        apvts.replaceState (juce::ValueTree::fromXml (*decoded->xml));
        restoreExactValues (*decoded->xml);

        if (decoded->order.has_value())
            applyOrder (decoded->order->data());

        // A stored order that was refused must not linger in the tree: it states the order in use.
        writeOrderProperty();

        // In the same hold of the lock, so that no timer tick writes the player's old songs or
        // the earlier Match-EQ data into the new tree in between. Both children are written
        // here in their final form: a host that saves twice must get the same bytes, not a
        // second save changed by a later tick. Songs still loading are saved in their places;
        // only the selection waits for the timer to see them loaded.
        readReferencePlayerState (decoded->referencePlayer);
        writeReferencePlayerState();
        readMatchState (decoded->match);
    }

    readTargetCurveState (decoded->ownCurveText);
}

void GlanzwerkProcessor::restoreExactValues (const juce::XmlElement& saved)
{
    // replaceState sets each parameter through its normalised range, which for a few values does
    // not come back to the same float: those are set again so that they read exactly as saved.
    for (auto* param : saved.getChildWithTagNameIterator ("PARAM"))
    {
        const auto id = param->getStringAttribute ("id");
        auto* parameter = apvts.getParameter (id);
        auto* current = apvts.getRawParameterValue (id);

        if (parameter == nullptr || current == nullptr || ! param->hasAttribute ("value"))
            continue;

        const auto value = (float) param->getDoubleAttribute ("value");

        if (current->load() != value)
            parameter->setValueNotifyingHost (normalisedValueKeeping (*parameter, value));
    }
}
