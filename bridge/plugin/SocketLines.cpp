/*
 * Thin wrappers over the platform socket calls on JUCE's raw handle: Winsock on Windows and POSIX
 * elsewhere. Reads and writes share one return convention: >0 means progress, 0 means it would
 * block, and <0 means closed or failed. A caller therefore alternates them with waitForAny. A
 * negative handle makes each function fail at once, and waitForAny skips it.
 */
#include "bridge/plugin/SocketLines.h"

#if JUCE_WINDOWS
 #include <winsock2.h>
#else
 #include <cerrno>
 #include <fcntl.h>
 #include <poll.h>
 #include <sys/socket.h>
#endif

namespace bridge
{
    bool makeNonBlocking (juce::StreamingSocket& socket)
    {
        const auto handle = socket.getRawSocketHandle();

        // JUCE's raw handle is negative for a socket that is not open.
        if (handle < 0)
            return false;

       #if JUCE_WINDOWS
        u_long nonBlocking = 1;
        return ioctlsocket ((SOCKET) handle, (long) FIONBIO, &nonBlocking) == 0;
       #else
        const int flags = ::fcntl (handle, F_GETFL, 0);
        // The current flags are read first so O_NONBLOCK is added without clearing the others.
        return flags != -1 && ::fcntl (handle, F_SETFL, flags | O_NONBLOCK) == 0;
       #endif
    }

    int receiveSome (juce::StreamingSocket& socket, char* buffer, std::size_t size)
    {
        const auto handle = socket.getRawSocketHandle();

        if (handle < 0)
            return -1;

       #if JUCE_WINDOWS
        // The length is capped at 1 MiB so a size_t always fits recv's int argument.
        const auto n = ::recv ((SOCKET) handle, buffer, (int) juce::jmin (size, (std::size_t) 1 << 20), 0);

        if (n == SOCKET_ERROR)
            return WSAGetLastError() == WSAEWOULDBLOCK ? 0 : -1;

        // recv returning 0 is an orderly close and is reported as <0, like a failure.
        return n > 0 ? n : -1;
       #else
        for (;;)
        {
            const auto n = ::recv (handle, buffer, size, 0);

            if (n > 0)
                return (int) n;

            if (n == 0)
                return -1; // orderly close

            // A signal interrupting recv is no error; the call is simply repeated.
            if (errno == EINTR)
                continue;

            return (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : -1;
        }
       #endif
    }

    int sendSome (juce::StreamingSocket& socket, const char* data, std::size_t size)
    {
        const auto handle = socket.getRawSocketHandle();

        if (handle < 0)
            return -1;

       #if JUCE_WINDOWS
        // Same 1 MiB cap as in receiveSome, for send's int length.
        const auto n = ::send ((SOCKET) handle, data, (int) juce::jmin (size, (std::size_t) 1 << 20), 0);

        if (n == SOCKET_ERROR)
            return WSAGetLastError() == WSAEWOULDBLOCK ? 0 : -1;

        return n;
       #else
        #if defined (MSG_NOSIGNAL)
         // MSG_NOSIGNAL keeps send from raising SIGPIPE at a peer that has gone. Where it is
         // missing, SO_NOSIGPIPE is set on the socket instead, on every call.
         constexpr int flags = MSG_NOSIGNAL;
        #else
         constexpr int flags = 0;
         #if defined (SO_NOSIGPIPE)
          const int on = 1;
          ::setsockopt (handle, SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof (on));
         #endif
        #endif

        for (;;)
        {
            const auto n = ::send (handle, data, size, flags);

            if (n >= 0)
                return n > 0 ? (int) n : -1;

            if (errno == EINTR)
                continue;

            return (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : -1;
        }
       #endif
    }

    void waitForAny (const std::vector<SocketWait>& sockets, int timeoutMs)
    {
       #if JUCE_WINDOWS
        std::vector<WSAPOLLFD> waits;
       #else
        std::vector<pollfd> waits;
       #endif
        waits.reserve (sockets.size());

        for (const auto& s : sockets)
        {
            // A null socket or one without a valid handle is left out of the wait.
            const auto handle = s.socket != nullptr ? s.socket->getRawSocketHandle() : -1;

            if (handle >= 0)
               #if JUCE_WINDOWS
                waits.push_back ({ (SOCKET) handle, (SHORT) (s.forWriting ? POLLWRNORM : POLLRDNORM), 0 });
               #else
                waits.push_back ({ handle, (short) (s.forWriting ? POLLOUT : POLLIN), 0 });
               #endif
        }

        // With nothing to wait on, sleeping for the timeout keeps a caller's loop from spinning.
        if (waits.empty())
        {
            juce::Thread::sleep (timeoutMs);
            return;
        }

       #if JUCE_WINDOWS
        ::WSAPoll (waits.data(), (ULONG) waits.size(), timeoutMs);
       #else
        ::poll (waits.data(), (nfds_t) waits.size(), timeoutMs);
       #endif
    }
} // namespace bridge
