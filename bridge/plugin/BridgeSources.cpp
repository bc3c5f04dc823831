#include "bridge/plugin/BridgeSources.h"

#include "processor/GlanzwerkProcessor.h"

namespace bridge
{
    MatchReferenceReading readMatchReference (const GlanzwerkProcessor& processor)
    {
        return { processor.isReferenceValid(), processor.getReferenceName(), processor.getReferenceLufs(),
                 processor.referenceLoading.load() };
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

    bool startMatchReferenceAnalysis (GlanzwerkProcessor& processor, const juce::File& file)
    {
        return processor.loadReference (file);
    }
} // namespace bridge
