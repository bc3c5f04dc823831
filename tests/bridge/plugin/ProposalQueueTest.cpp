/*
 * Drives aiBridge from the BridgeTest fixture directly, with no connection. submitProposal either
 * queues a proposal or applies it at once, depending on confirmProposals; acceptProposal and
 * rejectProposal then decide it by number. Each effect is checked in three places: the reply JSON,
 * the newest log line (log[0]) and processor's out_gain parameter, which the tests expect to start
 * at 0 dB. Proposal numbers count up from 1 per fixture, and the queue is kept at 30 entries.
 */
#include "BridgeFixture.h"

#include "bridge/plugin/BridgeTexts.h"

namespace proposal_queue_test
{
namespace
{
    Proposal gainProposal (float outGainDb, const juce::String& client = "KI")
    {
        Proposal proposal;
        proposal.client = client;
        proposal.reason = "lauter";
        // A single out_gain change from 0 dB to outGainDb, not marked as limited. The target text
        // has one decimal, so 3.0f gives "3.0 dB", as the first test expects.
        proposal.changes.push_back ({ "out_gain", "Ausgang", "0.0 dB", juce::String (outGainDb, 1) + " dB", 0.0f, outGainDb, false });
        return proposal;
    }

    Proposal orderProposal()
    {
        Proposal proposal;
        proposal.client = "KI";
        // Swaps the first and the last of the nine positions and leaves the others in place.
        proposal.order = { 8, 1, 2, 3, 4, 5, 6, 7, 0 };
        return proposal;
    }

    // Drops the first ten characters of a log line, so that only the message after them is
    // compared.
    juce::String messageOf (const juce::String& logLine) { return logLine.substring (10); }

    std::vector<int> idsOf (const juce::var& reply)
    {
        std::vector<int> ids;

        // Reads the "vorschlag" number of each entry in the reply's "vorschlaege" array, keeping
        // the reply's order.
        for (const auto& proposal : *reply["vorschlaege"].getArray())
            ids.push_back ((int) proposal["vorschlag"]);

        return ids;
    }
} // namespace

class ProposalQueue : public BridgeTest
{
protected:
    // Reads the raw atomic value of out_gain, which is in dB here.
    float outGain() const { return processor.apvts.getRawParameterValue ("out_gain")->load(); }
};

TEST_F (ProposalQueue, WithConfirmationAProposalWaitsUntilTheUserAcceptsIt)
{
    const auto reply = aiBridge->submitProposal (gainProposal (3.0f, "Claude"));

    EXPECT_TRUE (juce::JSON::toString (reply, true)
                     .startsWith (R"({"vorschlag": 1, "status": "wartet_auf_bestaetigung", "aenderungen": [{"id": "out_gain", )"
                                  R"("name": "Ausgang", "von": "0.0 dB", "nach": "3.0 dB"}], "hinweis": )"));
    EXPECT_EQ (reply["hinweis"].toString(), bridge::text (bridge::texts::confirmHint));
    EXPECT_FLOAT_EQ (outGain(), 0.0f);
    EXPECT_EQ (aiBridge->pendingProposalCount(), 1);
    EXPECT_EQ (messageOf (aiBridge->log[0]), bridge::text ("Claude: Vorschlag #1 – 1 Änderung(en)"));

    aiBridge->acceptProposal (1);
    EXPECT_FLOAT_EQ (outGain(), 3.0f);
    EXPECT_EQ (aiBridge->proposals[0].status, (int) Proposal::applied);
    EXPECT_EQ (aiBridge->pendingProposalCount(), 0);
    EXPECT_EQ (messageOf (aiBridge->log[0]), bridge::text ("Du: Vorschlag #1 übernommen"));

    // A second accept applies and logs nothing, even after the user moved the value back.
    processor.setParameterValue ("out_gain", -2.0f);
    // A second accept on an applied proposal must neither restore 3 dB nor add a log line.
    const auto logLines = aiBridge->log.size();
    aiBridge->acceptProposal (1);
    EXPECT_FLOAT_EQ (outGain(), -2.0f);
    EXPECT_EQ (aiBridge->log.size(), logLines);
}

TEST_F (ProposalQueue, WithoutConfirmationAProposalIsAppliedAtOnce)
{
    aiBridge->confirmProposals = false;
    const auto reply = aiBridge->submitProposal (gainProposal (-4.0f));

    EXPECT_EQ (reply["status"].toString(), "uebernommen");
    EXPECT_FALSE (reply.hasProperty ("hinweis"));
    EXPECT_FLOAT_EQ (outGain(), -4.0f);
    EXPECT_EQ (messageOf (aiBridge->log[0]), bridge::text ("KI: #1 direkt übernommen – 1 Änderung(en)"));
    EXPECT_EQ (aiBridge->pendingProposalCount(), 0);
}

TEST_F (ProposalQueue, ARejectedProposalChangesNothingAndStaysRejected)
{
    aiBridge->submitProposal (gainProposal (5.0f));
    aiBridge->rejectProposal (1);
    aiBridge->acceptProposal (1);

    EXPECT_FLOAT_EQ (outGain(), 0.0f);
    EXPECT_EQ (aiBridge->proposals[0].status, (int) Proposal::rejected);
    EXPECT_EQ (aiBridge->proposalToJson (aiBridge->proposals[0])["status"].toString(), "verworfen");
    EXPECT_EQ (messageOf (aiBridge->log[0]), bridge::text ("Du: Vorschlag #1 verworfen"));

    int notifications = 0;
    aiBridge->onChange = [&] { ++notifications; };
    aiBridge->rejectProposal (42);
    // onChange fires even for a number that is not in the queue.
    EXPECT_EQ (notifications, 1) << "the overlay refreshes also when nothing matched";
}

TEST_F (ProposalQueue, OrderAndAssistantProposalsShowWhatTheyWillDo)
{
    aiBridge->confirmProposals = false;
    const auto orderReply = aiBridge->submitProposal (orderProposal());

    // An order proposal counts no parameter changes, and the log adds "+ Reihenfolge" to show the
    // order change.
    EXPECT_EQ (messageOf (aiBridge->log[0]), bridge::text ("KI: #1 direkt übernommen – 0 Änderung(en) + Reihenfolge"));
    EXPECT_EQ (juce::JSON::toString (orderReply["neue_reihenfolge"], true),
               R"(["Maximizer", "Match-EQ", "Tonbalance", "Dynamik", "Bassfokus", "Impact", "Exciter", "Imager", "Equalizer"])");
    EXPECT_EQ (orderReply["aenderungen"].getArray()->size(), 0);
    // The new processing order is applied at once, because confirmProposals was false.
    EXPECT_EQ (processor.getOrder(), (std::array<int, 9> { 8, 1, 2, 3, 4, 5, 6, 7, 0 }));

    aiBridge->confirmProposals = true;
    Proposal assistant;
    assistant.client = "KI";
    assistant.kind = "assistent";
    const auto assistantReply = aiBridge->submitProposal (assistant);

    EXPECT_EQ (messageOf (aiBridge->log[0]), bridge::text ("KI: Vorschlag #2 – Mastering-Assistent starten"));
    EXPECT_EQ (assistantReply["aktion"].toString(), "assistent");
    EXPECT_TRUE (assistantReply["aenderungen"].isArray());
    EXPECT_FALSE (assistantReply.hasProperty ("neue_reihenfolge"));

    // Accepting it starts the assistant.
    EXPECT_EQ (processor.assistantState.load(), GlanzwerkProcessor::assistantIdle);
    aiBridge->acceptProposal (2);
    EXPECT_EQ (processor.assistantState.load(), GlanzwerkProcessor::assistantListening);

    auto limited = gainProposal (6.0f);
    limited.changes[0].limited = true;
    EXPECT_TRUE ((bool) aiBridge->submitProposal (limited)["aenderungen"][0]["begrenzt"]);
    // "begrenzt" appears only when a change is limited.
    EXPECT_FALSE (aiBridge->proposalToJson (gainProposal (1.0f))["aenderungen"][0].hasProperty ("begrenzt"));
}

TEST_F (ProposalQueue, TheQueueKeepsThirtyAndNeverReusesANumber)
{
    for (int i = 0; i < 31; ++i)
        aiBridge->submitProposal (gainProposal (1.0f));

    // The first waiting one is on the user's screen: the oldest of the others goes instead.
    ASSERT_EQ (aiBridge->proposals.size(), (size_t) 30);
    EXPECT_EQ (aiBridge->proposals.front().id, 1);
    EXPECT_EQ (aiBridge->proposals[1].id, 3);
    EXPECT_EQ (aiBridge->proposals.back().id, 31);

    // Number 2 is no longer in the queue, so accepting it changes nothing.
    aiBridge->acceptProposal (2); // pushed out while waiting: can no longer be accepted
    EXPECT_FLOAT_EQ (outGain(), 0.0f);
    // Numbers keep counting after a drop, so the next one is 32 and never 2.
    EXPECT_EQ ((int) aiBridge->submitProposal (gainProposal (1.0f))["vorschlag"], 32);
}

TEST_F (ProposalQueue, PollingReturnsTheNewestEightOrTheOneAskedFor)
{
    for (int i = 0; i < 10; ++i)
        aiBridge->submitProposal (gainProposal (1.0f));

    const auto byNumber = [this] (const juce::var& number)
    {
        auto parameter = juce::var (new juce::DynamicObject());
        parameter.getDynamicObject()->setProperty ("vorschlag", number);
        return idsOf (aiBridge->getProposals (parameter));
    };

    // Without a number the poll lists the newest eight, newest first: 10 down to 3.
    EXPECT_EQ (idsOf (aiBridge->getProposals ({})), (std::vector<int> { 10, 9, 8, 7, 6, 5, 4, 3 }));
    EXPECT_EQ (byNumber (2), (std::vector<int> { 2 }));
    // The number is also read from a string.
    EXPECT_EQ (byNumber ("2"), (std::vector<int> { 2 }));
    EXPECT_EQ (byNumber (99), (std::vector<int> {}));
    // A number far beyond int range matches no proposal instead of wrapping to one.
    EXPECT_EQ (byNumber (1.0e300), (std::vector<int> {}));
    // A number of 0 is treated as no number and gives the newest eight.
    EXPECT_EQ (byNumber (0), (std::vector<int> { 10, 9, 8, 7, 6, 5, 4, 3 }));
}
} // namespace proposal_queue_test
