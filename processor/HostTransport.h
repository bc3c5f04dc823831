#pragma once

#include "reference/TransportSnapshot.h"

#include <juce_audio_basics/juce_audio_basics.h>

// What the reference player is told about the host's transport. A host without a transport (the
// standalone program, or a host that passes no position) counts as always playing with no time of
// its own, so that "Mit DAW starten/stoppen" never keeps the reference silent there.

/** True when the position describes a real transport: it plays or records, or it carries a tempo,
    a musical position or a time signature. JUCE's standalone player gives none of these (only a
    running sample count), nor does a VST3 host that passes no process context. */
bool describesHostTransport (const juce::AudioPlayHead::PositionInfo& position);

/** The transport for one host block. standalone: the program runs without any host. */
TransportSnapshot transportFromHost (const juce::Optional<juce::AudioPlayHead::PositionInfo>& position, bool standalone);
