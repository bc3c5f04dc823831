#include "processor/GlanzwerkProcessor.h"

// The 66 ms heartbeat on the message thread, running from construction to destruction whether an
// editor is open or not. It does what must neither run on the audio thread nor wait for the user
// interface; each duty is a few comparisons unless its flag or state asks for work.
void GlanzwerkProcessor::timerCallback()
{
    serviceAiBridgeSwitch();
    publishTonalBalanceTarget();

    // Between the Tonbalance target and the reference player's state come the Match-EQ learning
    // duties and the MATCH child; after it, refitting the Match-EQ gains.

    writeReferencePlayerState();

    serviceAssistant();
}

void GlanzwerkProcessor::publishTonalBalanceTarget()
{
    const auto target = getTonalBalanceTarget();

    // Ten independent atomics: the audio thread may mix two targets for one chunk, which the
    // Tonbalance module's slow easing hides.
    for (int k = 0; k < octaveBandCount; ++k)
        parameterPointers->tonalBalanceTarget[k].store (target[(size_t) k]);
}
