#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace bridge
{
    /** juce::JSON::toString (at most 15 decimal places) made safe for strict JSON readers: JUCE 7
        writes the BEL character as "\a", which JSON does not know; it becomes "\u0007". Every
        other control character already leaves JUCE as \n, \t, … or \u00XX. */
    juce::String toJson (const juce::var& value, bool allOnOneLine);

    /** Bytes from a pipe or socket as text. Valid UTF-8 is decoded as it is; a byte that does not
        belong to a valid UTF-8 sequence becomes U+FFFD, so broken input can neither trip JUCE's
        checks nor swallow the characters after it. */
    juce::String decodeUtf8 (const char* data, std::size_t size);
} // namespace bridge
