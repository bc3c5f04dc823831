#pragma once

#include <juce_core/juce_core.h>

// The few places where the bridge program must speak to the operating system directly.
namespace bridge::platform
{
    /** Switches standard input and output to raw bytes, so replies end in a bare "\n" and input
        arrives unchanged. Only Windows translates line ends; elsewhere this does nothing. */
    void useRawStandardStreams();

    /** A write to a peer that has gone away (an instance that closed its socket, or an MCP client
        that closed our standard output) must fail as a return value, not end the process with
        SIGPIPE. Does nothing where the signal does not exist. */
    void ignoreBrokenPipes();

    /** Sends up to `size` bytes on a connected socket without waiting for room in the send buffer.
        Returns the number of bytes sent (0 when the buffer is full just now), or -1 on an error
        such as a closed peer. */
    int sendWithoutWaiting (juce::StreamingSocket& socket, const char* data, int size);
} // namespace bridge::platform
