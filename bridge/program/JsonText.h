#pragma once

#include "bridge/plugin/StrictJson.h"

#include <juce_core/juce_core.h>

#include <cstddef>

namespace bridge
{
    /** Bytes from a pipe or socket as text. Valid UTF-8 is decoded as it is; a byte that does not
        belong to a valid UTF-8 sequence becomes U+FFFD, so broken input can neither trip JUCE's
        checks nor swallow the characters after it. */
    juce::String decodeUtf8 (const char* data, std::size_t size);
} // namespace bridge
