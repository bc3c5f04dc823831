/*
 * Keeps named copies of the plug-in state in the bridge's snapshot map, turns a stored copy back
 * into an ordinary change proposal, and hands a checked file to the Match-EQ reference analysis.
 * saveSnapshot copies the parameter state and module order under a trimmed, shortened name.
 * proposeSnapshotLoad rebuilds a request with "aenderungen", "reihenfolge" and "begruendung" from
 * that copy and passes it to proposeChanges, so a load follows the same rules as any other
 * proposal. loadReferenceFile runs the file check first; loadCheckedReferenceFile then reports the
 * check's error, or starts the analysis and logs the file name.
 */
#include "bridge/plugin/AiBridge.h"

#include "bridge/plugin/BridgeSources.h"
#include "bridge/plugin/BridgeTexts.h"
#include "bridge/plugin/BridgeValues.h"
#include "bridge/plugin/EchoText.h"
#include "bridge/plugin/ParameterReading.h"
#include "bridge/plugin/ReferenceFileCheck.h"
#include "bridge/plugin/RequestTexts.h"
#include "processor/ParameterControl.h"

// Snapshots let the AI remember a setting and later propose a return to it through the ordinary
// change rules; "referenz_laden" starts the analysis of a song as the Match-EQ reference.
namespace
{
    // The limit is counted in juce::String characters after trimming, so a name made only of
    // spaces becomes empty and is refused on saving.
    constexpr int maxSnapshotNameLength = 40;

    /** Names are kept trimmed and cut, on saving and on loading alike, so a long name saved can be
        loaded by the same text. */
    juce::String snapshotName (const juce::var& parameter)
    {
        return bridge::echoText (parameter.getProperty ("name", {})).trim().substring (0, maxSnapshotNameLength);
    }

    juce::StringArray namesOf (const std::map<juce::String, Snapshot>& snapshots)
    {
        juce::StringArray names;

        for (const auto& entry : snapshots)
            names.add (entry.first);

        return names;
    }
} // namespace

juce::var AiBridge::saveSnapshot (const juce::var& parameter, juce::String& error)
{
    const auto name = snapshotName (parameter);

    if (name.isEmpty())
    {
        error = bridge::text (bridge::texts::nameMissing);
        return {};
    }

    // When the map is full, the name that sorts lowest in the std::map is dropped, not the oldest
    // one. Overwriting a name that already exists never drops anything, because the size does not
    // grow.
    if ((int) snapshots.size() >= maxSnapshots && snapshots.count (name) == 0)
        snapshots.erase (snapshots.begin());

    // The whole parameter state and the module order are copied at this moment, so later edits
    // leave the snapshot unchanged.
    snapshots[name] = Snapshot { faces.apvts.copyState(), faces.parameters.getOrder() };
    addLogEntry (bridge::text (bridge::texts::snapshotOpen) + name + bridge::text (bridge::texts::snapshotSavedClose));

    auto reply = bridge::makeObject();
    bridge::setObjectProperty (reply, "gespeichert", name);
    // The reply lists every stored name in the map's sorted order, after any eviction above.
    bridge::setObjectProperty (reply, "alle", bridge::textArray (namesOf (snapshots)));
    return reply;
}

juce::var AiBridge::proposeSnapshotLoad (const juce::var& parameter, const juce::String& client, juce::String& error)
{
    using namespace bridge::texts;

    const auto name = snapshotName (parameter);
    const auto found = snapshots.find (name);

    if (found == snapshots.end())
    {
        const auto names = namesOf (snapshots);
        // The error lists every saved name, joined by commas, so the client can retry with one of
        // them; with none saved it gets the no-snapshots text instead.
        error = bridge::text (snapshotNotFound) + (names.isEmpty() ? bridge::text (noSnapshots) : names.joinIntoString (", "));
        return {};
    }

    const auto& snapshot = found->second;
    juce::Array<juce::var> changes;

    // Each child of the stored state that carries an "id" becomes one change of that id to its
    // stored "value". Children without an id, and ids that isChangeable refuses, are skipped
    // rather than failing the whole load.
    for (const auto& child : snapshot.state)
    {
        const auto id = child.getProperty ("id").toString();

        if (id.isEmpty() || ! isChangeable (id))
            continue;

        auto change = bridge::makeObject();
        bridge::setObjectProperty (change, "id", id);
        bridge::setObjectProperty (change, "wert", child.getProperty ("value"));
        changes.add (change);
    }

    juce::Array<juce::var> order;

    // The stored module order is written back as module keys, looking up each stored index in
    // moduleKeys.
    for (const auto m : snapshot.order)
        order.add (juce::String (moduleKeys[m]));

    auto request = bridge::makeObject();
    bridge::setObjectProperty (request, "aenderungen", changes);
    bridge::setObjectProperty (request, "reihenfolge", order);
    bridge::setObjectProperty (request, "begruendung", bridge::text (snapshotOpen) + name + bridge::text (snapshotLoadClose)
                                                           + bridge::readReason (parameter));
    // The rebuilt request is handled like any other proposal, and its reply and error are returned
    // unchanged.
    return proposeChanges (request, client, error);
}

juce::var AiBridge::loadReferenceFile (const juce::var& parameter, juce::String& error)
{
    return loadCheckedReferenceFile (bridge::checkReferenceFile (parameter), error);
}

juce::var AiBridge::loadCheckedReferenceFile (const bridge::ReferenceFileCheck& check, juce::String& error)
{
    using namespace bridge::texts;

    if (check.error.isNotEmpty())
    {
        error = check.error;
        return {};
    }

    // On failure startMatchReferenceAnalysis has already put the match control's reason into
    // error, so nothing is logged and an empty var is returned.
    if (! bridge::startMatchReferenceAnalysis (faces.match, check.file, error))
        return {};

    addLogEntry (bridge::text (referenceLoadingLog) + check.file.getFileName());

    auto reply = bridge::makeObject();
    bridge::setObjectProperty (reply, "status", bridge::text (referenceStarted));
    return reply;
}
