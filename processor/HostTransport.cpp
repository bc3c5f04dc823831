/*
 * Turns the host's play-head position for one block into the reference player's transport, and
 * falls back to a playing transport without a time wherever no real transport is described.
 */
#include "processor/HostTransport.h"

bool describesHostTransport (const juce::AudioPlayHead::PositionInfo& position)
{
    return position.getIsPlaying() || position.getIsRecording() || position.getBpm().hasValue()
        || position.getPpqPosition().hasValue() || position.getTimeSignature().hasValue();
}

TransportSnapshot transportFromHost (const juce::Optional<juce::AudioPlayHead::PositionInfo>& position, bool standalone)
{
    TransportSnapshot transport; // plays, without a time

    if (standalone || ! position.hasValue() || ! describesHostTransport (*position))
        return transport;

    transport.isPlaying = position->getIsPlaying();

    // A host that plays but gives no seconds leaves hasTime false.
    if (auto seconds = position->getTimeInSeconds())
    {
        transport.hasTime = true;
        transport.timeSeconds = *seconds;
    }

    return transport;
}
