#pragma once

#include <juce_core/juce_core.h>

namespace bridge
{
    /** The assistant's states as the AI client reads them, indexed by the processor's assistant state. */
    constexpr const char* assistantStateNames[] = { "bereit", "hoert_zu", "wertet_aus", "feinabstimmung", "fertig" };

    /** The name of a state; an index outside the table reads as the nearest end. */
    inline juce::String assistantStateName (int state)
    {
        constexpr int count = (int) (sizeof (assistantStateNames) / sizeof (assistantStateNames[0]));
        return assistantStateNames[juce::jlimit (0, count - 1, state)];
    }
} // namespace bridge
