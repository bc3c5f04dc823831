#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// The list of reference songs written to the saved state: the player's songs in the player's
// order, with the saved songs that could not be loaded when the project was opened (an unplugged
// drive, a moved folder) kept in their places, so that saving again never loses them. The list
// never holds more songs than the player: a song the user sees always wins over one that is missing.

/** Each kept path goes right after the nearest song before it in saved that is in playerPaths
    (at the front when there is none); kept paths already in playerPaths are not repeated. */
juce::StringArray mergeKeptReferencePaths (const juce::StringArray& playerPaths, const juce::StringArray& saved,
                                           const juce::StringArray& kept);

/** The songs of a saved list that a restore takes up, in the saved order, at most capacity of them:
    the last capacity songs that are in the player already or exist (what the player has always shown
    of a longer list), then the missing songs closest to the list's end while room is left. load holds
    those of them to be loaded (not yet in the player and existing). */
struct ReferenceRestorePlan
{
    juce::StringArray songs;
    juce::StringArray load;
};

ReferenceRestorePlan planReferenceRestore (const juce::StringArray& saved, const juce::StringArray& playerPaths,
                                           const std::function<bool (const juce::String&)>& exists, int capacity);

/** mergeKeptReferencePaths cut to at most capacity songs: kept songs give way to the player's, the
    earliest first, and each one given up is removed from kept as well (it is not saved again). */
juce::StringArray storedReferencePaths (const juce::StringArray& playerPaths, const juce::StringArray& saved,
                                        juce::StringArray& kept, int capacity);
