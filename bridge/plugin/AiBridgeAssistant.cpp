#include "bridge/plugin/AiBridge.h"

#include "assistant/AssistantTargets.h"
#include "bridge/plugin/AssistantStateNames.h"
#include "bridge/plugin/BridgeTexts.h"
#include "bridge/plugin/BridgeValues.h"
#include "bridge/plugin/ParameterReading.h"
#include "bridge/plugin/RequestTexts.h"
#include "processor/AssistantControl.h"

// "assistent_starten" proposes a run of the mastering assistant with the wished targets (the AI
// may not set them directly); "assistent_status" follows the run.
namespace
{
    juce::String unknownValueText (const char* key, const juce::String& allowed)
    {
        using namespace bridge::texts;
        return bridge::text (unknownTargetPrefix) + key + bridge::text (unknownTargetAllowed) + allowed;
    }

    /** A change of an assistant target as the proposal shows it. */
    ProposalChange targetChange (juce::RangedAudioParameter& parameter, float toValue, const juce::String& toText)
    {
        ProposalChange change;
        change.id = parameter.getParameterID();
        change.name = bridge::shortName (parameter);
        bridge::takeCurrentValueAsFrom (change, parameter);
        change.toValue = toValue;
        change.toText = toText;
        return change;
    }
} // namespace

juce::var AiBridge::proposeAssistantRun (const juce::var& parameter, const juce::String& client, juce::String& error)
{
    Proposal proposal;
    proposal.client = client;
    proposal.reason = bridge::readReason (parameter);
    proposal.kind = Proposal::assistantKind;

    // A target given as an option index or as a text contained in an option ("laut" is the first
    // option containing it); absent is fine, anything else fails the whole request.
    const auto addChoiceFromText = [&] (const char* key, const juce::StringArray& options, const char* parameterId)
    {
        if (! parameter.hasProperty (key))
            return true;

        const auto& value = parameter[key];
        int index = -1;

        if (value.isInt() || value.isInt64() || value.isDouble())
        {
            // Checked as a floating-point number first: converting 1e300 to int is undefined.
            const auto number = (double) value;

            if (number > -1.0 && number < (double) options.size())
                index = (int) number;
        }
        else
        {
            const auto wanted = value.toString().toLowerCase().trim();

            for (int i = 0; i < options.size() && index < 0; ++i)
                if (options[i].toLowerCase().contains (wanted))
                    index = i;
        }

        if (index < 0 || index >= options.size())
        {
            error = unknownValueText (key, options.joinIntoString (" | "));
            return false;
        }

        proposal.changes.push_back (targetChange (*faces.apvts.getParameter (parameterId), (float) index, options[index]));
        return true;
    };

    if (! addChoiceFromText ("lautheit", bridge::choiceOptions (faces.apvts.getParameter ("ast_loud")), "ast_loud"))
        return {};

    if (! addChoiceFromText ("klangziel", toneTargetChoices(), "ast_tone"))
        return {};

    if (parameter.hasProperty ("intensitaet"))
    {
        // Text that is no number would otherwise read as 0 % – an intensity nobody asked for.
        const auto number = bridge::readRequestNumber (parameter["intensitaet"]);

        if (! number)
        {
            error = unknownValueText ("intensitaet", bridge::text (bridge::texts::intensityAllowed));
            return {};
        }

        const auto held = (float) juce::jlimit (0.0, 100.0, *number);
        proposal.changes.push_back (targetChange (*faces.apvts.getParameter ("ast_intensity"), held,
                                                  juce::String (juce::roundToInt (held)) + " %"));
    }

    return submitProposal (std::move (proposal));
}

juce::var AiBridge::getAssistantStatus() const
{
    const auto state = faces.assistant.assistantState.load();
    const auto progress = faces.assistant.assistantProgress.load();
    juce::Array<juce::var> report;

    for (const auto& line : faces.assistant.getAssistantLog())
        report.add (line);

    auto status = bridge::makeObject();
    bridge::setObjectProperty (status, "zustand", bridge::assistantStateName (state));
    bridge::setObjectProperty (status, "fortschritt_prozent", juce::roundToInt (progress * 100.0f));
    bridge::setObjectProperty (status, "bericht", report);

    if (state == AssistantControl::assistantListening)
        bridge::setObjectProperty (status, "hinweis", bridge::text (bridge::texts::listeningHint));

    return status;
}
