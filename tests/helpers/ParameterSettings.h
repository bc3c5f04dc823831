#pragma once

#include "assistant/ModuleTable.h"

#include <juce_core/juce_core.h>

#include <vector>

// Parameter values a processor test sets by id before or while it plays.
namespace testing_support
{
    struct Setting
    {
        juce::String id;
        float value;
    };

    // The same value for one setting of every band of a multiband module.
    inline std::vector<Setting> everyBand (const char* key, const char* suffix, float value)
    {
        std::vector<Setting> s;
        for (int k = 0; k < Modules::maxModuleBands; ++k)
            s.push_back ({ makeModuleBandParamId (key, k, suffix), value });
        return s;
    }
} // namespace testing_support
