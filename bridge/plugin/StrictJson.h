#pragma once

#include <juce_core/juce_core.h>

// Writing JSON that strict readers take: the bridge's replies, its announcement files and the
// bridge program's messages.
namespace bridge
{
    /** juce::JSON::toString (at most 15 decimal places) made safe for strict JSON readers: JUCE 7
        writes the BEL character as "\a", which JSON does not know; it becomes "\u0007". Every
        other control character already leaves JUCE as \n, \t, … or \u00XX. */
    juce::String toJson (const juce::var& value, bool allOnOneLine);
} // namespace bridge
