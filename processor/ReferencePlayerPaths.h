#pragma once

#include <juce_core/juce_core.h>

// The list of reference songs written to the saved state: the player's songs in the player's
// order, with the saved songs that are still loading or could not be loaded when the project was
// opened (an unplugged drive, a moved folder, a share that stopped answering) kept in their places,
// so that saving meanwhile or again never loses them. The list never holds more songs than the
// player: a song the user sees always wins over one that is missing or still loading.

/** Each kept path goes right after the nearest song before it in saved that is in playerPaths
    (at the front when there is none); kept paths already in playerPaths are not repeated. */
juce::StringArray mergeKeptReferencePaths (const juce::StringArray& playerPaths, const juce::StringArray& saved,
                                           const juce::StringArray& kept);

/** The songs of a saved list that a restore takes up: each song once, in the saved order, empty
    lines left out, and of those the last capacity (the player keeps the latest songs, so earlier
    ones would only be read to be pushed out). load holds those of them to be loaded: not yet in
    the player and named by an absolute path. Whether a song's file is there is not asked here
    (that may block on a share that stopped answering): the player's worker asks, and passes over
    a song that is missing. */
struct ReferenceRestorePlan
{
    juce::StringArray songs;
    juce::StringArray load;
};

ReferenceRestorePlan planReferenceRestore (const juce::StringArray& saved, const juce::StringArray& playerPaths, int capacity);

/** mergeKeptReferencePaths cut to at most capacity songs: kept songs give way to the player's, the
    earliest first, and each one given up is removed from kept as well (it is not saved again). */
juce::StringArray storedReferencePaths (const juce::StringArray& playerPaths, const juce::StringArray& saved,
                                        juce::StringArray& kept, int capacity);
