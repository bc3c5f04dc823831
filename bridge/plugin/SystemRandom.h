#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

// Secrets of the AI bridge (the access token, the instance id) come from the operating system's
// cryptographic random source, never from a clock-seeded generator that another local program
// could reconstruct.
namespace bridge
{
    /** Fills the buffer from the system's random source; false when it cannot deliver. */
    bool fillWithSystemRandomBytes (void* destination, std::size_t numBytes);

    /** numBytes random bytes as lowercase hex digits (twice as many characters); empty when the
        system's random source failed. */
    juce::String randomHexString (int numBytes);
} // namespace bridge
