/*
 * Runs every proposal through the same lifecycle. submitProposal gives it the next id and a
 * timestamp, then either leaves it waiting for confirmation or applies it at once, logs it, and
 * stores it in a list of limited size. acceptProposal and rejectProposal act only on waiting
 * entries. Both refresh the "from" values before the state changes, so the record keeps what was
 * actually replaced. proposalToJson renders one proposal, and getProposals lists them newest
 * first.
 */
#include "bridge/plugin/AiBridge.h"

#include "bridge/plugin/BridgeTexts.h"
#include "bridge/plugin/BridgeValues.h"
#include "bridge/plugin/ParameterReading.h"
#include "bridge/plugin/ProposalQueue.h"
#include "processor/AssistantControl.h"
#include "processor/ParameterControl.h"

namespace
{
    // Caps how many proposals one "vorschlag" reply carries.
    constexpr int maxProposalsPerAnswer = 8;

    // For example, three changes plus a new order read as "3", the changes suffix and the order
    // suffix; an assistant proposal uses its own fixed text.
    juce::String describeForLog (const Proposal& proposal)
    {
        if (proposal.kind == Proposal::assistantKind)
            return bridge::text (bridge::texts::assistantDescription);

        auto description = juce::String ((int) proposal.changes.size()) + bridge::text (bridge::texts::changesSuffix);

        if (! proposal.order.empty())
            description << bridge::texts::orderSuffix;

        return description;
    }

    juce::var changeToJson (const ProposalChange& change)
    {
        auto json = bridge::makeObject();
        bridge::setObjectProperty (json, "id", change.id);
        bridge::setObjectProperty (json, "name", change.name);
        bridge::setObjectProperty (json, "von", change.fromText);
        bridge::setObjectProperty (json, "nach", change.toText);

        if (change.limited)
            bridge::setObjectProperty (json, "begrenzt", true);

        return json;
    }

    // Any status other than waiting or applied is reported as rejected.
    const char* statusName (int status)
    {
        switch (status)
        {
            case Proposal::waiting: return bridge::texts::statusWaiting;
            case Proposal::applied: return bridge::texts::statusApplied;
            default:                return bridge::texts::statusRejected;
        }
    }
} // namespace

juce::var AiBridge::submitProposal (Proposal proposal)
{
    // Each proposal takes the next counter value, so ids increase by one per proposal.
    proposal.id = nextProposalId++;
    proposal.createdMs = juce::Time::currentTimeMillis();
    const auto description = describeForLog (proposal);

    // With confirmation off, the proposal is applied at once and stored already marked as applied.
    if (confirmProposals)
    {
        proposal.status = Proposal::waiting;
        addLogEntry (proposal.client + bridge::text (bridge::texts::proposedPrefix) + juce::String (proposal.id)
                     + bridge::text (bridge::texts::dash) + description);
    }
    else
    {
        proposal.status = Proposal::applied;
        applyProposal (proposal);
        addLogEntry (proposal.client + bridge::texts::appliedAtOncePrefix + juce::String (proposal.id)
                     + bridge::text (bridge::texts::appliedAtOnceSuffix) + description);
    }

    // The oldest goes, whatever its state (a waiting one can then no longer be accepted), but
    // never the one the user is looking at.
    bridge::appendWithinLimit (proposals, proposal, maxProposals);

    auto result = proposalToJson (proposal);

    if (proposal.status == Proposal::waiting)
        bridge::setObjectProperty (result, "hinweis", bridge::text (bridge::texts::confirmHint));

    return result;
}

// Parameter values are set first, then the order, then the assistant starts, all in that order.
void AiBridge::applyProposal (const Proposal& proposal)
{
    for (const auto& change : proposal.changes)
        faces.parameters.setParameterValue (change.id, change.toValue);

    // applyOrder ignores anything that is not a permutation of the nine modules.
    if (proposal.order.size() == (size_t) Modules::count)
        faces.parameters.applyOrder (proposal.order.data());

    // Does nothing while the assistant is already listening or evaluating.
    if (proposal.kind == Proposal::assistantKind)
        faces.assistant.startAssistant();
}

// Does not stop at the first match; every waiting entry with this id is handled. notifyChange runs
// even when nothing matched.
void AiBridge::acceptProposal (int id)
{
    for (auto& proposal : proposals)
    {
        if (proposal.id != id || proposal.status != Proposal::waiting)
            continue;

        // Taken before applying, so "von" records the values the user's acceptance replaced.
        takeCurrentValuesAsFrom (proposal);
        proposal.status = Proposal::applied;
        applyProposal (proposal);
        addLogEntry (bridge::text (bridge::texts::userProposalPrefix) + juce::String (id)
                     + bridge::text (bridge::texts::userAccepted));
    }

    notifyChange();
}

void AiBridge::rejectProposal (int id)
{
    for (auto& proposal : proposals)
    {
        if (proposal.id != id || proposal.status != Proposal::waiting)
            continue;

        // The current values are recorded even on rejection, so the record shows what stayed in
        // place.
        takeCurrentValuesAsFrom (proposal);
        proposal.status = Proposal::rejected;
        addLogEntry (bridge::text (bridge::texts::userProposalPrefix) + juce::String (id)
                     + bridge::text (bridge::texts::userRejected));
    }

    notifyChange();
}

int AiBridge::pendingProposalCount() const
{
    return (int) std::count_if (proposals.begin(), proposals.end(),
                                [] (const Proposal& p) { return p.status == Proposal::waiting; });
}

void AiBridge::takeCurrentValuesAsFrom (Proposal& proposal) const
{
    for (auto& change : proposal.changes)
        if (const auto* parameter = faces.apvts.getParameter (change.id))
            bridge::takeCurrentValueAsFrom (change, *parameter);
}

// Works on a copy so this const method can refresh the "from" values of a waiting proposal.
juce::var AiBridge::proposalToJson (const Proposal& decidedOrWaiting) const
{
    // A waiting proposal tells the values it would replace now, as the user sees it.
    auto proposal = decidedOrWaiting;

    if (proposal.status == Proposal::waiting)
        takeCurrentValuesAsFrom (proposal);

    auto json = bridge::makeObject();
    bridge::setObjectProperty (json, "vorschlag", proposal.id);
    bridge::setObjectProperty (json, "status", statusName (proposal.status));

    juce::Array<juce::var> changes;

    for (const auto& change : proposal.changes)
        changes.add (changeToJson (change));

    bridge::setObjectProperty (json, "aenderungen", changes);

    if (! proposal.order.empty())
    {
        juce::Array<juce::var> names;

        for (const auto module : proposal.order)
            names.add (getModuleDisplayName (module));

        bridge::setObjectProperty (json, "neue_reihenfolge", names);
    }

    if (proposal.kind.isNotEmpty())
        bridge::setObjectProperty (json, "aktion", proposal.kind);

    return json;
}

// A missing or 0 "vorschlag" lists the newest proposals, up to 8. For example, wanted = 5 returns
// only the proposal with id 5.
juce::var AiBridge::getProposals (const juce::var& parameter) const
{
    const auto wanted = bridge::readInteger (parameter.getProperty ("vorschlag", {}), 0);
    juce::Array<juce::var> found;

    for (auto it = proposals.rbegin(); it != proposals.rend() && found.size() < maxProposalsPerAnswer; ++it)
        if (wanted == 0 || it->id == wanted)
            found.add (proposalToJson (*it));

    auto result = bridge::makeObject();
    bridge::setObjectProperty (result, "vorschlaege", found);
    return result;
}
