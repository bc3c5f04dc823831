#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <vector>

// The socket side of the bridge's line protocol for a server that serves many connections from
// one thread: non-blocking sockets, one wait for all of them, and reads and writes that never
// block and never raise a signal.
namespace bridge
{
    /** Makes reads, writes and accept() on the socket return at once instead of waiting. */
    bool makeNonBlocking (juce::StreamingSocket& socket);

    /** One recv() on a non-blocking socket: >0 bytes read, 0 when nothing is there yet, <0 when
        the peer closed or the socket failed. */
    int receiveSome (juce::StreamingSocket& socket, char* buffer, std::size_t size);

    /** One send() that never raises SIGPIPE: >0 bytes sent, 0 when the socket would block, <0 on
        failure (a peer that has gone). */
    int sendSome (juce::StreamingSocket& socket, const char* data, std::size_t size);

    /** A socket to wait for and what to wait for on it. */
    struct SocketWait
    {
        juce::StreamingSocket* socket = nullptr;
        bool forWriting = false;
    };

    /** Waits at most `timeoutMs` until one of the sockets is ready (or has failed or closed). */
    void waitForAny (const std::vector<SocketWait>& sockets, int timeoutMs);
} // namespace bridge
