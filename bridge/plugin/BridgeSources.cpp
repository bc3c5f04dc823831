#include "bridge/plugin/BridgeSources.h"

#include "processor/AssistantControl.h"
#include "processor/MatchControl.h"
#include "reference/ReferencePlayer.h"

namespace bridge
{
    MatchReferenceReading readMatchReference (const MatchControl& match)
    {
        return { match.isReferenceValid(), match.getReferenceName(), match.getReferenceLufs(), match.referenceLoading.load() };
    }

    ReferencePlayerReading readReferencePlayer (const ReferencePlayer& player)
    {
        // Only the player's published face is read (its snapshot, taken under its own lock, and
        // the active index), so that how it loads and plays its songs stays its own business.
        ReferencePlayerReading reading;

        for (const auto& track : player.snapshot())
            reading.tracks.push_back ({ track.name, track.lufs, track.truePeak, track.lra });

        reading.active = player.active.load();
        return reading;
    }

    OwnTargetCurveReading readOwnTargetCurve (const AssistantControl& assistant)
    {
        // The assistant's context is where the processor hands out its own target curve, so the
        // reply and the assistant always agree on whether there is one.
        const auto context = assistant.getAssistantContext();
        return { context.hasOwnCurve, context.ownName, context.ownLufs };
    }

    bool startMatchReferenceAnalysis (MatchControl& match, const juce::File& file, juce::String& error)
    {
        if (match.loadReference (file))
            return true;

        error = match.getReferenceError();
        return false;
    }
} // namespace bridge
