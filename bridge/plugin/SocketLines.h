#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <string>

// The bridge's line framing on a connected socket: reading one request line and writing one
// reply line, each with a deadline, so that no client can hold the single server slot for long.
namespace bridge
{
    struct LineReadOptions
    {
        /** The whole line must have arrived within this time after the read started. */
        int timeoutMs = 3000;

        /** A connection that has sent nothing for this long (at the start or in the middle of its
            line) gives up its place as soon as another client is waiting to be accepted. */
        int stallGraceMs = 500;

        /** Asked while waiting: true when another client is waiting to be accepted. */
        std::function<bool()> anotherClientWaiting;

        /** Asked while waiting: true when the server is stopping. */
        std::function<bool()> stopRequested;
    };

    /** Reads up to the first "\n" (bytes after it are ignored) and stores the bytes before it.
        Fails on time-out, closing, errors, more than maxLineBytes, a stalled connection while
        another client waits, or a stop. */
    bool readLine (juce::StreamingSocket& socket, std::string& lineBytes, const LineReadOptions& options);

    /** Sends the text as one line (formatLine) completely, waiting for the socket as needed until
        the deadline. A peer that has gone makes it fail; it never raises a signal. */
    bool writeLine (juce::StreamingSocket& socket, const juce::String& text, int timeoutMs,
                    const std::function<bool()>& stopRequested);

    /** Makes accept() on a listening socket return at once when no client is waiting (a client
        that gave up between the readiness check and the accept must not block the server). */
    bool makeListenerNonBlocking (juce::StreamingSocket& listener);

    /** True when a client is waiting to be accepted on the listening socket. */
    bool hasPendingConnection (juce::StreamingSocket& listener);
} // namespace bridge
