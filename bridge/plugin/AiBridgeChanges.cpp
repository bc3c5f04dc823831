#include "bridge/plugin/AiBridge.h"

#include "bridge/plugin/BridgeTexts.h"
#include "bridge/plugin/BridgeValues.h"
#include "bridge/plugin/EchoText.h"
#include "bridge/plugin/ModuleNames.h"
#include "bridge/plugin/ParameterReading.h"
#include "bridge/plugin/RequestTexts.h"
#include "processor/ParameterControl.h"

#include <cmath>

// "aendern": the AI never sets a parameter itself. Every requested change passes the change rules
// (locked ids, range, safety limits, snapping, nothing-to-do) and what is left becomes one
// proposal that the user confirms.
namespace
{
    constexpr double limitedAbove = 0.0001;
    constexpr double unchangedBelow = 0.00001;

    /** Parameters the AI may never change: listening mode, level matching, analyser display, EQ
        display scale and the assistant's targets (those only through "assistent_starten"). */
    const juce::StringArray lockedIds { "compare", "match_level", "analyzer", "eq_scale",
                                        "ast_loud", "ast_tone", "ast_intensity", "ref_listen" };

    /** The tighter bounds some parameters have for the AI, applied after the range. */
    double applySafetyLimit (const juce::String& id, double value)
    {
        if (id == "max_ceiling")
            return std::min (value, -0.1);

        if (id == "out_gain")
            return std::min (value, 6.0);

        if (id == "in_gain")
            return std::min (value, 12.0);

        if (id.startsWith ("eq_b") && id.endsWith ("_gain"))
            return juce::jlimit (-15.0, 15.0, value);

        return value;
    }

    /** The new chain order with the named modules moved among the positions they hold now, in the
        order given; empty when nothing moves. */
    std::vector<int> reorderedChain (const std::array<int, Modules::count>& current, const std::vector<int>& named)
    {
        auto order = current;
        size_t next = 0;

        for (auto& slot : order)
            if (std::find (named.begin(), named.end(), slot) != named.end())
                slot = named[next++];

        if (order == current)
            return {};

        return { order.begin(), order.end() };
    }
} // namespace

bool AiBridge::isChangeable (const juce::String& id) const
{
    return ! lockedIds.contains (id) && faces.apvts.getParameter (id) != nullptr;
}

juce::var AiBridge::proposeChanges (const juce::var& parameter, const juce::String& client, juce::String& error)
{
    using namespace bridge::texts;

    Proposal proposal;
    proposal.client = client;
    proposal.reason = bridge::readReason (parameter);
    juce::StringArray skipped;

    if (const auto* changes = parameter.getProperty ("aenderungen", {}).getArray())
    {
        for (const auto& element : *changes)
        {
            const auto idValue = element.getProperty ("id", {});
            const auto id = idValue.isString() ? idValue.toString() : juce::String();

            if (! isChangeable (id))
            {
                skipped.add (bridge::text (unknownOrLocked) + bridge::echoText (idValue));
                continue;
            }

            auto& p = *faces.apvts.getParameter (id);
            const auto& range = p.getNormalisableRange();
            const auto current = bridge::currentPlainValue (p);

            double requested = current;

            if (element.hasProperty ("text") && ! element.hasProperty ("wert"))
            {
                const auto fromText = bridge::readValueText (p, element["text"]);

                // A choice or switch text that names no option must not become option 0, and a
                // number's text that is none must not read as "nothing to change".
                if (! fromText)
                {
                    const bool number = bridge::takesNumberText (p);
                    skipped.add (bridge::text (invalidTextPrefix) + id + bridge::text (invalidValueOpen)
                                 + bridge::echoText (element["text"]) + bridge::text (invalidValueClose)
                                 + (number ? bridge::text (notANumber) : juce::String()) + bridge::text (allowedTexts)
                                 + (number ? bridge::rangeText (p) : bridge::allowedValueTexts (p).joinIntoString (", ")));
                    continue;
                }

                requested = *fromText;
            }
            else if (element.hasProperty ("wert"))
            {
                // A value that is no number must not turn into 0: that would propose something the
                // client never asked for.
                const auto number = bridge::readRequestNumber (element["wert"]);

                if (! number)
                {
                    skipped.add (bridge::text (invalidValuePrefix) + id + bridge::text (invalidValueOpen)
                                 + bridge::echoText (element["wert"]) + bridge::text (invalidValueClose));
                    continue;
                }

                requested = *number;
            }

            const auto clamped = applySafetyLimit (id, juce::jlimit ((double) range.start, (double) range.end, requested));
            const auto newValue = range.snapToLegalValue ((float) clamped);

            if (std::abs ((double) newValue - (double) current) < unchangedBelow)
                continue;

            ProposalChange change;
            change.id = id;
            change.name = bridge::shortName (p);
            bridge::takeCurrentValueAsFrom (change, p);
            change.toValue = newValue;
            change.toText = bridge::textForPlainValue (p, newValue);
            change.limited = std::abs (clamped - requested) > limitedAbove;
            proposal.changes.push_back (change);
        }
    }

    if (const auto* wanted = parameter.getProperty ("reihenfolge", {}).getArray())
    {
        std::vector<int> named;

        for (const auto& element : *wanted)
        {
            const auto m = element.isString() ? bridge::moduleIndexForName (element.toString()) : -1;

            if (m < 0)
                skipped.add (bridge::text (unknownOrderModule) + bridge::echoText (element));
            else if (std::find (named.begin(), named.end(), m) == named.end())
                named.push_back (m);
        }

        proposal.order = reorderedChain (faces.parameters.getOrder(), named);
    }

    if (proposal.changes.empty() && proposal.order.empty())
    {
        error = skipped.isEmpty() ? bridge::text (nothingToChange) : skipped.joinIntoString (skipSeparator);
        return {};
    }

    auto reply = submitProposal (std::move (proposal));

    if (! skipped.isEmpty())
        bridge::setObjectProperty (reply, "uebersprungen", skipped.joinIntoString (skipSeparator));

    return reply;
}
