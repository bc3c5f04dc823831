#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// An AI client's change proposal as the bridge queues it and the bridge overlay shows it.
// Plain values: copyable, movable.

/** One parameter change of a proposal. Values are in the parameter's own units. */
struct ProposalChange
{
    juce::String id;       ///< parameter id
    juce::String name;     ///< the parameter's display name
    juce::String fromText; ///< display text of the current value ("von")
    juce::String toText;   ///< display text of the new value ("nach")
    float fromValue = 0.0f;
    float toValue = 0.0f;
    bool limited = false;  ///< the change rules altered the requested value ("begrenzt")
};

struct Proposal
{
    enum Status { waiting = 0, applied = 1, rejected = 2 };

    /** The kind of a proposal that runs the mastering assistant. */
    static constexpr const char* assistantKind = "assistent";

    int id = 0;                          ///< 1, 2, 3 … per bridge, never reused
    juce::String client;                 ///< client name of the request
    juce::String reason;                 ///< the client's explanation, shown to the user
    std::vector<ProposalChange> changes; ///< in the order the handler produced them
    std::vector<int> order;              ///< empty, or nine module indices (new chain order)
    juce::String kind;                   ///< "assistent" for an assistant run, empty otherwise
    juce::var extra;                     ///< carried along, not part of the JSON form
    int status = waiting;
    juce::int64 createdMs = 0;           ///< milliseconds since 1970
};
