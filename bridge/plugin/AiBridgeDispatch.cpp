#include "bridge/plugin/AiBridge.h"

#include "bridge/plugin/BridgeTexts.h"
#include "bridge/plugin/BridgeValues.h"
#include "bridge/plugin/EchoText.h"
#include "processor/MeterReadings.h"

namespace
{
    using Handler = juce::var (*) (AiBridge&, const juce::var& parameter, const juce::String& client, juce::String& error);

    /** One request method: its name on the wire (exact, case-sensitive), its handler and whether
        a successful call changes what the user interface shows. */
    struct Method
    {
        const char* name;
        Handler handler;
        bool notifiesChange;
    };

    juce::var resetLoudnessMeasurement (AiBridge& bridge, const juce::var&, const juce::String& client, juce::String&)
    {
        // The audio callback resets the input and output meters at its next block.
        bridge.faces.meters.resetLoudnessRequest.store (true);
        bridge.addLogEntry (client + bridge::text (bridge::texts::loudnessResetLog));

        auto result = bridge::makeObject();
        bridge::setObjectProperty (result, "status", bridge::text (bridge::texts::loudnessResetStatus));
        return result;
    }

    const Method methods[] = {
        { "info",
          [] (AiBridge& bridge, const juce::var&, const juce::String&, juce::String&)
          { return bridge.getInfo(); },
          false },
        { "analyse",
          [] (AiBridge& bridge, const juce::var&, const juce::String&, juce::String&)
          { return bridge.getAnalysis(); },
          false },
        { "einstellungen",
          [] (AiBridge& bridge, const juce::var& parameter, const juce::String&, juce::String&)
          { return bridge.getSettings (parameter); },
          true },
        { "aendern",
          [] (AiBridge& bridge, const juce::var& parameter, const juce::String& client, juce::String& error)
          { return bridge.proposeChanges (parameter, client, error); },
          true },
        { "vorschlag",
          [] (AiBridge& bridge, const juce::var& parameter, const juce::String&, juce::String&)
          { return bridge.getProposals (parameter); },
          false },
        { "assistent_starten",
          [] (AiBridge& bridge, const juce::var& parameter, const juce::String& client, juce::String& error)
          { return bridge.proposeAssistantRun (parameter, client, error); },
          true },
        { "assistent_status",
          [] (AiBridge& bridge, const juce::var&, const juce::String&, juce::String&)
          { return bridge.getAssistantStatus(); },
          false },
        { "schnappschuss_speichern",
          [] (AiBridge& bridge, const juce::var& parameter, const juce::String&, juce::String& error)
          { return bridge.saveSnapshot (parameter, error); },
          true },
        { "schnappschuss_laden",
          [] (AiBridge& bridge, const juce::var& parameter, const juce::String& client, juce::String& error)
          { return bridge.proposeSnapshotLoad (parameter, client, error); },
          true },
        { "referenz_laden",
          [] (AiBridge& bridge, const juce::var& parameter, const juce::String&, juce::String& error)
          { return bridge.loadReferenceFile (parameter, error); },
          true },
        { "messung_zuruecksetzen", resetLoudnessMeasurement, true },
    };
} // namespace

juce::var AiBridge::handleRequest (const juce::String& method, const juce::var& parameter,
                                   const juce::String& client, juce::String& error)
{
    // Every request that passed the token check counts, also one that fails below.
    ++requestCount;
    lastClient = client;
    lastRequestMs = juce::Time::currentTimeMillis();

    for (const auto& entry : methods)
    {
        if (method != entry.name)
            continue;

        auto result = entry.handler (*this, parameter, client, error);

        if (entry.notifiesChange && error.isEmpty())
            notifyChange();

        return result;
    }

    error = bridge::text (bridge::texts::unknownMethod) + bridge::shortenText (method);
    return {};
}
