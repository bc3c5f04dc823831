#pragma once

#include <juce_core/juce_core.h>

// The list of reference songs written to the saved state: the player's songs in the player's
// order, with the saved songs that could not be loaded when the project was opened (an unplugged
// drive, a moved folder) kept in their places, so that saving again never loses them.

/** Each kept path goes right after the nearest song before it in saved that is in playerPaths
    (at the front when there is none); kept paths already in playerPaths are not repeated. */
juce::StringArray mergeKeptReferencePaths (const juce::StringArray& playerPaths, const juce::StringArray& saved,
                                           const juce::StringArray& kept);
