#pragma once

#include <juce_core/juce_core.h>

// The nine modules of the chain, known everywhere by index, key and German display name.
// The keys are the prefixes of the modules' parameter ids and the names the AI bridge uses.
using ModuleId = int;

namespace Modules
{
    constexpr int count = 9;

    constexpr ModuleId eq = 0;
    constexpr ModuleId match = 1;
    constexpr ModuleId bal = 2;
    constexpr ModuleId dyn = 3;
    constexpr ModuleId bass = 4;
    constexpr ModuleId imp = 5;
    constexpr ModuleId exc = 6;
    constexpr ModuleId img = 7;
    constexpr ModuleId max = 8;

    constexpr int eqBandCount = 8;
    constexpr int maxModuleBands = 4;
} // namespace Modules

extern const char* const moduleKeys[Modules::count];
extern const char* const moduleDisplayNames[Modules::count];

/** moduleDisplayNames[m] as a String; empty for an index outside 0 … 8. */
juce::String getModuleDisplayName (int m);

/** "eq_b" + (band + 1) + "_" + suffix; band is 0-based. */
juce::String makeEqBandParamId (int band, const char* suffix);

/** key + "_k" + (band + 1) + "_" + suffix; band is 0-based. */
juce::String makeModuleBandParamId (const char* key, int band, const char* suffix);
