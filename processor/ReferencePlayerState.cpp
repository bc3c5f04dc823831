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

    bool namesAnExistingFile (const juce::String& path)
    {
        return juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile();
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
    refPlayerKeptPaths.clear();

    if (! saved.present)
        return;

    // Never more songs than the player holds: a longer list would push out songs the user sees.
    const auto plan = planReferenceRestore (saved.paths, referencePlayer.paths(), namesAnExistingFile, ReferencePlayer::maxTracks);
    const auto selectedPath = juce::isPositiveAndBelow (saved.selection, saved.paths.size()) ? saved.paths[saved.selection] : juce::String();
    refPlayerRestored.paths = plan.songs;
    refPlayerRestored.selection = selectedPath.isNotEmpty() ? plan.songs.indexOf (selectedPath) : -1;

    for (const auto& path : plan.load)
        referencePlayer.load (juce::File (path));

    apvts.state.getOrCreateChildWithName (childType, nullptr).setProperty (pendingProperty, saved.selection, nullptr);
}

void GlanzwerkProcessor::writeReferencePlayerState()
{
    const juce::ScopedLock lock (stateLock);

    // A partly restored player never overwrites the saved list.
    if (referencePlayer.pendingLoads.load() >= 1)
        return;

    auto playerPaths = referencePlayer.paths();

    if (refPlayerRestorePending)
    {
        refPlayerRestorePending = false;

        // The selection follows its song, wherever the song landed in the player's list; a
        // selection beyond the saved songs, or of a song that was not loaded, is dropped.
        const auto& saved = refPlayerRestored;
        const auto selectedPath = juce::isPositiveAndBelow (saved.selection, saved.paths.size()) ? saved.paths[saved.selection] : juce::String();
        const auto index = selectedPath.isNotEmpty() ? playerPaths.indexOf (selectedPath) : -1;

        if (index >= 0)
        {
            referencePlayer.setActive (index);
            referencePlayer.loopStart.store (saved.loopStart);
            referencePlayer.loopEnd.store (saved.loopEnd);
        }

        for (const auto& path : saved.paths)
            if (! playerPaths.contains (path))
                refPlayerKeptPaths.addIfNotAlreadyThere (path);

        apvts.state.getOrCreateChildWithName (childType, nullptr).setProperty (pendingProperty, -1, nullptr);
    }

    const auto files = storedReferencePaths (playerPaths, refPlayerRestored.paths, refPlayerKeptPaths, ReferencePlayer::maxTracks);
    const int active = referencePlayer.active.load();
    const int selection = juce::isPositiveAndBelow (active, playerPaths.size()) ? files.indexOf (playerPaths[active]) : -1;
    const double loopStart = referencePlayer.loopStart.load();
    const double loopEnd = referencePlayer.loopEnd.load();
    const auto joined = files.joinIntoString ("\n");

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
