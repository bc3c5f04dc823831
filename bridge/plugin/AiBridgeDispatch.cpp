/*
 * Routes each bridge request by its exact method name through a fixed table of handlers, after
 * counting it. Calls flagged in the table as changing the interface trigger notifyChange, but only
 * when the handler left the error empty. answerRequest answers every method except
 * "referenz_laden" at once through handleRequest. For "referenz_laden" a detached worker checks
 * the file, then posts a completion back through post. That completion first checks the shared
 * alive flag and whether the client still waits, and only then loads the file and answers.
 * requestCount, lastClient and lastRequestMs are the state every path updates first.
 */
#include "bridge/plugin/AiBridge.h"

#include "bridge/plugin/BridgeTexts.h"
#include "bridge/plugin/BridgeValues.h"
#include "bridge/plugin/EchoText.h"
#include "bridge/plugin/ReferenceFileCheck.h"
#include "processor/MeterReadings.h"

#include <thread>

namespace
{
    using Handler = juce::var (*) (AiBridge&, const juce::var& parameter, const juce::String& client, juce::String& error);

    /** One request method: its name on the wire (exact, case-sensitive), its handler and whether
        a successful call changes what the user interface shows. */
    struct Method
    {
        // Compared against the incoming method with juce::String inequality, so "Info" does not
        // match "info".
        const char* name;
        // Captureless lambdas in the table convert to this plain function pointer.
        Handler handler;
        // Even when true, notifyChange runs only if the handler set no error.
        bool notifiesChange;
    };

    // Only raises the request flag and never sets an error, so the table's true flag always leads
    // to notifyChange.
    juce::var resetLoudnessMeasurement (AiBridge& bridge, const juce::var&, const juce::String& client, juce::String&)
    {
        // The audio callback resets the input and output meters at its next block.
        bridge.faces.meters.resetLoudnessRequest.store (true);
        bridge.addLogEntry (client + bridge::text (bridge::texts::loudnessResetLog));

        auto result = bridge::makeObject();
        bridge::setObjectProperty (result, "status", bridge::text (bridge::texts::loudnessResetStatus));
        return result;
    }

    // Searched linearly and the first name that matches wins. Through answerRequest the
    // "referenz_laden" entry is never reached, because that method is diverted first; it serves
    // direct handleRequest calls.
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

void AiBridge::countRequest (const juce::String& client)
{
    // Every request that passed the token check counts, also one that fails later.
    ++requestCount;
    lastClient = client;
    lastRequestMs = juce::Time::currentTimeMillis();
}

juce::var AiBridge::handleRequest (const juce::String& method, const juce::var& parameter,
                                   const juce::String& client, juce::String& error)
{
    // Counted before the lookup, so an unknown method still raises the count.
    countRequest (client);

    for (const auto& entry : methods)
    {
        if (method != entry.name)
            continue;

        // The result is returned even when the handler filled error; the caller decides what to
        // send.
        auto result = entry.handler (*this, parameter, client, error);

        if (entry.notifiesChange && error.isEmpty())
            notifyChange();

        return result;
    }

    // No match: the error names the shortened method and the reply is an empty var.
    error = bridge::text (bridge::texts::unknownMethod) + bridge::shortenText (method);
    return {};
}

void AiBridge::answerRequest (const juce::String& method, const juce::var& parameter, const juce::String& client,
                              Answer answer, std::function<bool()> stillWanted)
{
    if (method != "referenz_laden")
    {
        juce::String error;
        const auto result = handleRequest (method, parameter, client, error);
        answer (result, error);
        return;
    }

    // Counted here because this path bypasses handleRequest, which would otherwise count it.
    countRequest (client);

    // The file checks stat the path: on a worker, which owns what it touches and reaches the
    // bridge only through a call on the message thread that finds it alive.
    auto finish = [self = this, weakAlive = std::weak_ptr<bool> (alive), answer, stillWanted] (const bridge::ReferenceFileCheck& check)
    {
        // If the bridge was destroyed or has cleared its alive flag, the client gets the closing
        // text and self is never touched.
        const auto stillAlive = weakAlive.lock();

        if (stillAlive == nullptr || ! *stillAlive)
        {
            answer ({}, bridge::text (bridge::texts::closing));
            return;
        }

        // A client that gave up was told the plug-in did not answer: nothing starts behind its back.
        if (stillWanted != nullptr && ! stillWanted())
            return;

        juce::String error;
        // Runs on the thread post delivers to, after the alive check, so self is only dereferenced
        // while the bridge exists.
        const auto result = self->loadCheckedReferenceFile (check, error);

        if (error.isEmpty())
            self->notifyChange();

        answer (result, error);
    };

    // std::thread throws std::system_error, a std::exception, when no thread can be started; the
    // client then gets the no-answer text.
    try
    {
        // Captures post, parameter and finish by value, so the worker holds no reference into the
        // bridge.
        std::thread ([post = post, parameter, finish]
                     {
                         auto check = bridge::checkReferenceFile (parameter);
                         // The check result is moved into the posted call; finish itself is copied
                         // along with it.
                         post ([finish, check = std::move (check)] { finish (check); });
                     })
            .detach();
    }
    catch (const std::exception&)
    {
        answer ({}, bridge::text (bridge::texts::noAnswer));
    }
}
