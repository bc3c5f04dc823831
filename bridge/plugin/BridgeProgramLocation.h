#pragma once

#include <juce_core/juce_core.h>

// Where the bridge program is expected to be installed, shown by the bridge overlay so that the
// user can copy a ready MCP client set-up.
namespace bridge
{
    /** The installed bridge program when it exists; otherwise still the place where it belongs. */
    juce::File bridgeProgramFile();
} // namespace bridge
