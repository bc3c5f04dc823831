#include "bridge/plugin/BridgeSources.h"

#include "processor/GlanzwerkProcessor.h"

namespace bridge
{
    MatchReferenceReading readMatchReference (const GlanzwerkProcessor& processor)
    {
        return { processor.isReferenceValid(), processor.getReferenceName(), processor.getReferenceLufs(),
                 processor.referenceLoading.load() };
    }

    ReferencePlayerReading readReferencePlayer (const GlanzwerkProcessor& processor)
    {
        // Only the player's published face is read (its snapshot, taken under its own lock, and
        // the active index), so that how it loads and plays its songs stays its own business.
        const auto& player = processor.referencePlayer;
        ReferencePlayerReading reading;

        for (const auto& track : player.snapshot())
            reading.tracks.push_back ({ track.name, track.lufs, track.truePeak, track.lra });

        reading.active = player.active.load();
        return reading;
    }

    OwnTargetCurveReading readOwnTargetCurve (const GlanzwerkProcessor& processor)
    {
        // The assistant's context is where the processor hands out its own target curve, so the
        // reply and the assistant always agree on whether there is one.
        const auto context = processor.getAssistantContext();
        return { context.hasOwnCurve, context.ownName, context.ownLufs };
    }

    bool startMatchReferenceAnalysis (GlanzwerkProcessor& processor, const juce::File& file)
    {
        return processor.loadReference (file);
    }
} // namespace bridge
