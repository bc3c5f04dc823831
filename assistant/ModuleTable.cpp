/*
 * Maps module indices to the parameter-id prefixes and display names. It also builds band
 * parameter ids from a key, a 0-based band and a suffix; for example, key "dyn", band 2 and suffix
 * "thr" give "dyn_k3_thr".
 */
#include "assistant/ModuleTable.h"

const char* const moduleKeys[Modules::count] = { "eq", "match", "bal", "dyn", "bass", "imp", "exc", "img", "max" };

const char* const moduleDisplayNames[Modules::count] = {
    "Equalizer", "Match-EQ", "Tonbalance", "Dynamik", "Bassfokus", "Impact", "Exciter", "Imager", "Maximizer"
};

juce::String getModuleDisplayName (int m)
{
    // A null entry is treated like an index out of range, so a caller gets an empty string rather
    // than a crash.
    if (m < 0 || m >= Modules::count || moduleDisplayNames[m] == nullptr)
        return {};

    return juce::String::fromUTF8 (moduleDisplayNames[m]);
}

juce::String makeEqBandParamId (int band, const char* suffix)
{
    return "eq_b" + juce::String (band + 1) + "_" + suffix;
}

juce::String makeModuleBandParamId (const char* key, int band, const char* suffix)
{
    return juce::String (key) + "_k" + juce::String (band + 1) + "_" + suffix;
}
