/*
 * Tests bridge::appendWithinLimit, which adds a proposal to a vector and, past the given limit,
 * drops the oldest entry while sparing the first waiting one, the proposal the user has on screen.
 * queueOf builds queues numbered from 1 with the given statuses, and idsOf reduces a queue to its
 * numbers so that the kept order can be compared. firstWaitingProposal finds the spared entry.
 */
#include "bridge/plugin/ProposalQueue.h"

#include <gtest/gtest.h>

namespace
{
    // Short names for the three statuses, so the case table stays readable.
    constexpr int w = Proposal::waiting, a = Proposal::applied, r = Proposal::rejected;

    /** A queue of proposals numbered 1, 2, 3 … with the given statuses. */
    std::vector<Proposal> queueOf (std::initializer_list<int> statuses)
    {
        std::vector<Proposal> queue;

        for (const auto status : statuses)
        {
            Proposal p;
            p.id = (int) queue.size() + 1;
            p.status = status;
            queue.push_back (p);
        }

        return queue;
    }

    std::vector<int> idsOf (const std::vector<Proposal>& queue)
    {
        std::vector<int> ids;

        for (const auto& p : queue)
            ids.push_back (p.id);

        return ids;
    }
} // namespace

TEST (ProposalQueueLimit, DropsTheOldestExceptTheProposalOnScreen)
{
    const struct
    {
        const char* what;
        std::vector<Proposal> queue;
        int arrivingStatus;
        std::vector<int> kept;
    } cases[] = {
        { "every one waits: the first is shown and stays",         queueOf ({ w, w, w }), w, { 1, 3, 4 } },
        { "the oldest is decided: it goes",                        queueOf ({ a, w, w }), w, { 2, 3, 4 } },
        { "the shown one further back: the oldest goes",           queueOf ({ r, a, w }), w, { 2, 3, 4 } },
        { "nothing waits: the oldest goes",                        queueOf ({ a, r, a }), a, { 2, 3, 4 } },
        { "only the arriving one waits: the oldest goes",          queueOf ({ a, r, a }), w, { 2, 3, 4 } },
        { "below the limit nothing goes",                          queueOf ({ w, w }), w, { 1, 2, 3 } },
    };

    for (const auto& c : cases)
    {
        auto queue = c.queue;
        Proposal arriving;
        arriving.id = (int) queue.size() + 1;
        arriving.status = c.arrivingStatus;

        // With a limit of 3, the arriving fourth proposal pushes one out. In the last case, two
        // plus the arriving one fit, so all three stay.
        bridge::appendWithinLimit (queue, arriving, 3);
        EXPECT_EQ (idsOf (queue), c.kept) << c.what;
    }
}

TEST (ProposalQueueLimit, TheShownProposalOutlastsAFloodOfNewerOnes)
{
    // Proposal 1 is decided, so proposal 2 is the first waiting one and is what the user sees.
    auto queue = queueOf ({ a, w });

    for (int id = 3; id <= 200; ++id)
    {
        Proposal p;
        p.id = id;
        // The new proposals keep their default status, and 198 of them arrive against a limit of
        // 30.
        bridge::appendWithinLimit (queue, p, 30);
    }

    ASSERT_EQ (queue.size(), (size_t) 30);
    // Through 198 appends, proposal 2 was spared each time the queue overflowed.
    EXPECT_EQ (bridge::firstWaitingProposal (queue)->id, 2);
    EXPECT_EQ (queue[1].id, 172); // then the 29 newest
    EXPECT_EQ (queue.back().id, 200);
}
