/*
 * Holds the calls where the bridge program speaks to the operating system, each chosen at compile
 * time by JUCE_WINDOWS: binary standard streams on Windows, SIGPIPE ignored elsewhere, and a
 * socket send that does not block.
 */
#include "bridge/program/Platform.h"

#if JUCE_WINDOWS
 #include <fcntl.h>
 #include <io.h>
 #include <stdio.h>
#else
 #include <cerrno>
 #include <csignal>
 #include <sys/socket.h>
 #include <sys/types.h>
#endif

namespace bridge::platform
{
    void useRawStandardStreams()
    {
       #if JUCE_WINDOWS
        _setmode (_fileno (stdin), _O_BINARY);
        _setmode (_fileno (stdout), _O_BINARY);
       #endif
    }

    void ignoreBrokenPipes()
    {
       #if ! JUCE_WINDOWS
        std::signal (SIGPIPE, SIG_IGN);
       #endif
    }

    int sendWithoutWaiting (juce::StreamingSocket& socket, const char* data, int size)
    {
       #if JUCE_WINDOWS
        // Windows has no per-call non-blocking flag; a small piece after the socket reported room
        // goes out without waiting.
        return socket.write (data, juce::jmin (size, 1024));
       #else
        // MSG_DONTWAIT makes only this one call non-blocking and leaves the socket's own mode
        // alone; MSG_NOSIGNAL, where defined, stops a closed peer from raising SIGPIPE.
        int flags = MSG_DONTWAIT;
        #ifdef MSG_NOSIGNAL
        flags |= MSG_NOSIGNAL;
        #endif

        for (;;)
        {
            const auto sent = ::send (socket.getRawSocketHandle(), data, static_cast<size_t> (size), flags);

            if (sent >= 0)
                return static_cast<int> (sent);

            // An interrupted send is retried; a full send buffer counts as zero bytes sent, and
            // any other failure as -1.
            if (errno == EINTR)
                continue;

            return (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : -1;
        }
       #endif
    }
} // namespace bridge::platform
