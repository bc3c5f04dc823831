#pragma once

#include "assistant/ModuleTable.h"

#include <juce_data_structures/juce_data_structures.h>

#include <array>

/** A named setting an AI client stored: the parameter tree's state and the chain order at the
    time of saving. Lives in memory only, for the life of the bridge. */
struct Snapshot
{
    juce::ValueTree state;                  ///< deep copy: one child per parameter with "id" and "value"
    std::array<int, Modules::count> order {}; ///< the chain order at saving time
};
