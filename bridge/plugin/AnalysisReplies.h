#pragma once

#include "assistant/AssistantRecords.h"
#include "bridge/plugin/BridgeSources.h"

#include <juce_core/juce_core.h>

// The parts of the "analyse" and "info" replies that are computed from readings rather than read
// off the processor one value at a time. Pure functions of their arguments.
namespace bridge
{
    /** "spektrum_ausgang": the output's third-octave levels (-140 where a band has no data),
        normalised to the 200 Hz … 5 kHz mean, against the context's tone target, per octave and
        per band. */
    juce::var spectrumReply (const BandCurve& outputDb, const AssistantContext& context);

    /** "referenz": the Match-EQ reference. */
    juce::var matchReferenceReply (const MatchReferenceReading& reference);

    /** "referenz_player": the tracks, the source and, for the sidechain, its short-term loudness. */
    juce::var referencePlayerReply (const ReferencePlayerReading& player, bool sidechainSource, float sidechainShortTermLufs);

    /** "eigene_zielkurve" of "info". */
    juce::var ownTargetCurveReply (const OwnTargetCurveReading& curve);

    /** The name of the tone target for "klangziel": the own curve's name for choice 8 with a curve,
        else the choice text. */
    juce::String toneTargetName (const AssistantContext& context);
} // namespace bridge
