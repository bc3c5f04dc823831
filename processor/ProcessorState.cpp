#include "processor/GlanzwerkProcessor.h"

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

        if (decoded->order.has_value())
            applyOrder (decoded->order->data());

        // A stored order that was refused must not linger in the tree: it states the order in use.
        writeOrderProperty();

        // In the same hold of the lock, so that no timer tick writes the player's old songs or
        // the earlier Match-EQ data into the new tree in between. Both children are written
        // here in their final form: a host that saves twice must get the same bytes, not a
        // second save changed by a later tick. Only songs still loading leave the player's
        // child pending until the timer sees them loaded.
        readReferencePlayerState (decoded->referencePlayer);
        writeReferencePlayerState();
        readMatchState (decoded->match);
    }

    readTargetCurveState (decoded->ownCurveText);
}
