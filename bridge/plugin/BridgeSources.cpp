#include "bridge/plugin/BridgeSources.h"

#include "processor/GlanzwerkProcessor.h"

namespace bridge
{
    MatchReferenceReading readMatchReference (const GlanzwerkProcessor&)
    {
        // The processor holds no Match-EQ reference yet: nothing loaded, nothing being analysed.
        return {};
    }

    ReferencePlayerReading readReferencePlayer (const GlanzwerkProcessor&)
    {
        // The processor owns no reference player yet: no tracks, none active.
        return {};
    }

    OwnTargetCurveReading readOwnTargetCurve (const GlanzwerkProcessor& processor)
    {
        // The assistant's context is where the processor hands out its own target curve, so the
        // reply and the assistant always agree on whether there is one.
        const auto context = processor.getAssistantContext();
        return { context.hasOwnCurve, context.ownName, context.ownLufs };
    }

    bool startMatchReferenceAnalysis (GlanzwerkProcessor&, const juce::File&)
    {
        // The processor cannot analyse a Match-EQ reference yet, so nothing starts.
        return false;
    }
} // namespace bridge
