#pragma once

#include "bridge/plugin/Proposal.h"

#include <vector>

// The rules of the bridge's proposal queue that the bridge overlay must share: which proposal the
// user is shown, and that this one is never the one pushed out by newer proposals.
namespace bridge
{
    /** The proposal the bridge overlay shows: the first with status "waiting" in queue order
        (oldest first), or null when none waits. */
    const Proposal* firstWaitingProposal (const std::vector<Proposal>& queue);

    /** Appends the proposal, then, while more than `limit` are queued, drops the oldest one that
        is not the proposal shown to the user (firstWaitingProposal), whatever its status. An AI
        that sends proposal after proposal therefore cannot push the one on screen out from under
        the user's pointer, so that the next one takes its place. */
    void appendWithinLimit (std::vector<Proposal>& queue, Proposal proposal, int limit);
} // namespace bridge
