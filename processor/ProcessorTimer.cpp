#include "processor/GlanzwerkProcessor.h"

// The 66 ms heartbeat on the message thread, running from construction to destruction whether an
// editor is open or not. It does what must neither run on the audio thread nor wait for the user
// interface; each duty is a few comparisons unless its flag or state asks for work.
void GlanzwerkProcessor::timerCallback()
{
    serviceAiBridgeSwitch();
    publishTonalBalanceTarget();

    serviceMatchLearning();

    // The state tree's children follow the Match-EQ data and the reference player, so that a
    // save is a plain copy of the tree.
    if (matchStateDirty.exchange (false))
        writeMatchState();

    writeReferencePlayerState();

    // A finished learning, a loaded or cleared reference, a restored project, a new rate or a
    // changed amount or smoothing: the gains follow in this same tick.
    if (matchTargetDirty.exchange (false))
        updateMatchTarget();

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
