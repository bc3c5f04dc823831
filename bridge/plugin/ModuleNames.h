#pragma once

#include <juce_core/juce_core.h>

// How the AI client names modules and how parameter ids map to modules.
namespace bridge
{
    constexpr int noModuleName = -2;   ///< empty name: everything
    constexpr int globalModule = -1;   ///< "global" / "allgemein", and parameters of no module
    constexpr int unknownModule = -3;  ///< a name that matches nothing

    /** A module key ("dyn") or display name ("Dynamik"), any case, blanks around ignored: 0 … 8;
        "global" or "allgemein": globalModule; empty: noModuleName; anything else: unknownModule. */
    int moduleIndexForName (const juce::String& name);

    /** The module a parameter id belongs to (its key followed by "_" begins the id; "eq_" is the
        Equalizer), or globalModule. */
    int moduleIndexForParameter (const juce::String& id);
} // namespace bridge
