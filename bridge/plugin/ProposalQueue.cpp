/*
 * Both rules work on a plain vector, so the bridge and its overlay agree on the shown proposal and
 * on what trimming removes.
 */
#include "bridge/plugin/ProposalQueue.h"

#include <algorithm>

namespace bridge
{
    const Proposal* firstWaitingProposal (const std::vector<Proposal>& queue)
    {
        const auto found = std::find_if (queue.begin(), queue.end(), [] (const Proposal& p) { return p.status == Proposal::waiting; });
        return found != queue.end() ? &*found : nullptr;
    }

    void appendWithinLimit (std::vector<Proposal>& queue, Proposal proposal, int limit)
    {
        queue.push_back (std::move (proposal));

        while ((int) queue.size() > std::max (limit, 1))
        {
            const auto* shown = firstWaitingProposal (queue);
            // The front is erased unless it is the shown one, then the second is. With limit 3 and
            // queue [1 shown, 2, 3, 4], proposal 2 goes.
            queue.erase (shown == &queue.front() ? queue.begin() + 1 : queue.begin());
        }
    }
} // namespace bridge
