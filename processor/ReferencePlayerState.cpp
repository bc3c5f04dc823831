#include "processor/GlanzwerkProcessor.h"

#include "processor/ReferencePlayerPaths.h"

namespace
{
    const juce::Identifier childType ("REFPLAYER");
    const juce::Identifier filesProperty ("dateien");
    const juce::Identifier selectionProperty ("auswahl");
    const juce::Identifier loopStartProperty ("schleife_von");
    const juce::Identifier loopEndProperty ("schleife_bis");
    const juce::Identifier pendingProperty ("ausstehend");

    /** The path of the record's selection; empty when it selects none of its songs. */
    juce::String selectedPathOf (const state::ReferencePlayerRecord& record)
    {
        return juce::isPositiveAndBelow (record.selection, record.paths.size()) ? record.paths[record.selection] : juce::String();
    }
} // namespace

void GlanzwerkProcessor::readReferencePlayerState (const state::ReferencePlayerRecord& saved)
{
    const juce::ScopedLock lock (stateLock);

    // The tree was replaced: the next tick writes the child anew, and nothing of an earlier
    // project's songs is kept.
    refPlayerStateSignature.clear();
    refPlayerRestored = saved;
    refPlayerRestorePending = saved.present;
    refPlayerChoicesAtRestore = referencePlayer.choices.load();
    refPlayerKeptPaths.clear();

    if (! saved.present)
        return;

    // No file is looked at here: a host restores on a thread it may not lose to a share that
    // stopped answering. The player's worker finds out whether each song is there.
    const auto playerPaths = referencePlayer.paths();
    const auto plan = planReferenceRestore (saved.paths, playerPaths, ReferencePlayer::maxTracks);
    const auto selectedPath = selectedPathOf (saved);
    refPlayerRestored.paths = plan.songs;
    refPlayerRestored.selection = selectedPath.isNotEmpty() ? plan.songs.indexOf (selectedPath) : -1;

    // Songs still loading keep their places in the saved list, like songs that are missing.
    for (const auto& path : plan.songs)
        if (! playerPaths.contains (path))
            refPlayerKeptPaths.add (path);

    juce::Array<juce::File> songsToLoad;

    for (const auto& path : plan.load)
        songsToLoad.add (juce::File (path));

    referencePlayer.loadLatest (songsToLoad);

    apvts.state.getOrCreateChildWithName (childType, nullptr).setProperty (pendingProperty, saved.selection, nullptr);
}

void GlanzwerkProcessor::writeReferencePlayerState()
{
    const juce::ScopedLock lock (stateLock);

    const auto playerPaths = referencePlayer.paths();

    // A song or loop the user chose since the restore supersedes the restored selection and loop:
    // from then on what the user sees is saved, also while a song of the project is still stuck.
    if (refPlayerRestorePending && referencePlayer.choices.load() != refPlayerChoicesAtRestore)
    {
        refPlayerRestorePending = false;
        apvts.state.getOrCreateChildWithName (childType, nullptr).setProperty (pendingProperty, -1, nullptr);
    }

    // The restored selection waits until every load has ended: each song that lands becomes the
    // active one for the moment.
    if (refPlayerRestorePending && referencePlayer.pendingLoads.load() < 1)
    {
        refPlayerRestorePending = false;

        // The selection follows its song, wherever the song landed in the player's list; a
        // selection beyond the saved songs, or of a song that was not loaded, is dropped.
        const auto& saved = refPlayerRestored;
        const auto selectedPath = selectedPathOf (saved);
        const auto index = selectedPath.isNotEmpty() ? playerPaths.indexOf (selectedPath) : -1;

        if (index >= 0)
        {
            referencePlayer.setActive (index);
            referencePlayer.loopStart.store (saved.loopStart);
            referencePlayer.loopEnd.store (saved.loopEnd);
        }

        apvts.state.getOrCreateChildWithName (childType, nullptr).setProperty (pendingProperty, -1, nullptr);
    }

    // A restored song that has landed is one of the player's from now on: removed by the user,
    // it is gone from the list.
    for (const auto& path : playerPaths)
        refPlayerKeptPaths.removeString (path);

    // Written on every change, whatever a worker is doing: the list the user sees, with the saved
    // songs still loading or missing in their places. Until the restored selection is applied, it
    // and its loop are saved as they came.
    const auto files = storedReferencePaths (playerPaths, refPlayerRestored.paths, refPlayerKeptPaths, ReferencePlayer::maxTracks);
    const auto& restored = refPlayerRestored;
    const auto restoredPath = selectedPathOf (restored);
    const int active = referencePlayer.active.load();
    const int selection = refPlayerRestorePending ? (restoredPath.isNotEmpty() ? files.indexOf (restoredPath) : -1)
                        : juce::isPositiveAndBelow (active, playerPaths.size()) ? files.indexOf (playerPaths[active]) : -1;
    const double loopStart = refPlayerRestorePending ? restored.loopStart : referencePlayer.loopStart.load();
    const double loopEnd = refPlayerRestorePending ? restored.loopEnd : referencePlayer.loopEnd.load();
    const auto joined = state::joinPathLines (files);

    const auto signature = joined + "|" + juce::String (selection) + "|" + juce::String (loopStart) + "|" + juce::String (loopEnd);

    if (signature == refPlayerStateSignature)
        return;

    refPlayerStateSignature = signature;

    auto child = apvts.state.getOrCreateChildWithName (childType, nullptr);
    child.setProperty (filesProperty, joined, nullptr);
    child.setProperty (selectionProperty, selection, nullptr);
    child.setProperty (loopStartProperty, loopStart, nullptr);
    child.setProperty (loopEndProperty, loopEnd, nullptr);

    if (! child.hasProperty (pendingProperty))
        child.setProperty (pendingProperty, -1, nullptr);
}
