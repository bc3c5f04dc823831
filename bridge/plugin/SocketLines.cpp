#include "bridge/plugin/SocketLines.h"

#include "bridge/plugin/LineFraming.h"

#include <cmath>

#if JUCE_WINDOWS
 #include <winsock2.h>
#else
 #include <cerrno>
 #include <fcntl.h>
 #include <sys/socket.h>
#endif

namespace bridge
{
    namespace
    {
        constexpr int waitSliceMs = 50;
        constexpr int readChunkBytes = 4096;

        double nowMs() { return juce::Time::getMillisecondCounterHiRes(); }

        int remainingMs (double deadline) { return (int) std::ceil (deadline - nowMs()); }

        bool asked (const std::function<bool()>& question) { return question != nullptr && question(); }

        /** One send() that never raises SIGPIPE: >0 bytes sent, 0 when the socket would block,
            <0 on failure. */
        int sendSome (int handle, const char* data, std::size_t numBytes)
        {
           #if JUCE_WINDOWS
            const auto n = ::send ((SOCKET) handle, data, (int) juce::jmin (numBytes, (std::size_t) 1 << 20), 0);

            if (n == SOCKET_ERROR)
                return WSAGetLastError() == WSAEWOULDBLOCK ? 0 : -1;

            return n;
           #else
            #if defined (MSG_NOSIGNAL)
             constexpr int flags = MSG_NOSIGNAL;
            #else
             constexpr int flags = 0; // SO_NOSIGPIPE is set on the socket instead
            #endif

            for (;;)
            {
                const auto n = ::send (handle, data, numBytes, flags);

                if (n >= 0)
                    return n > 0 ? (int) n : -1;

                if (errno == EINTR)
                    continue;

                return (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : -1;
            }
           #endif
        }

        void suppressSigpipeOnSocket ([[maybe_unused]] int handle)
        {
           #if ! JUCE_WINDOWS && ! defined (MSG_NOSIGNAL) && defined (SO_NOSIGPIPE)
            const int on = 1;
            ::setsockopt (handle, SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof (on));
           #endif
        }
    } // namespace

    bool readLine (juce::StreamingSocket& socket, std::string& lineBytes, const LineReadOptions& options)
    {
        const auto deadline = nowMs() + options.timeoutMs;
        auto lastProgress = nowMs();
        LineAccumulator accumulator;
        char chunk[readChunkBytes];

        for (;;)
        {
            const auto left = remainingMs (deadline);

            if (left <= 0 || ! socket.isConnected() || asked (options.stopRequested))
                return false;

            const auto ready = socket.waitUntilReady (true, juce::jmin (left, waitSliceMs));

            if (ready < 0)
                return false;

            if (ready == 0)
            {
                if (nowMs() - lastProgress >= options.stallGraceMs && asked (options.anotherClientWaiting))
                    return false;

                continue;
            }

            const auto n = socket.read (chunk, (int) sizeof (chunk), false);

            if (n <= 0)
                return false;

            lastProgress = nowMs();

            switch (accumulator.append (chunk, (std::size_t) n))
            {
                case LineAccumulator::State::complete: lineBytes = accumulator.getLine(); return true;
                case LineAccumulator::State::tooLong:  return false;
                case LineAccumulator::State::needMore: break;
            }
        }
    }

    bool writeLine (juce::StreamingSocket& socket, const juce::String& text, int timeoutMs,
                    const std::function<bool()>& stopRequested)
    {
        const auto wire = formatLine (text);
        const auto handle = socket.getRawSocketHandle();
        const auto deadline = nowMs() + timeoutMs;

        if (handle < 0 || ! socket.isConnected())
            return false;

        suppressSigpipeOnSocket (handle);

        // After a non-blocking read the socket may stay non-blocking: a full send buffer then
        // means "wait", not "done".
        std::size_t sent = 0;

        while (sent < wire.size())
        {
            const auto n = sendSome (handle, wire.data() + sent, wire.size() - sent);

            if (n < 0)
                return false;

            if (n > 0)
            {
                sent += (std::size_t) n;
                continue;
            }

            const auto left = remainingMs (deadline);

            if (left <= 0 || asked (stopRequested))
                return false;

            if (socket.waitUntilReady (false, juce::jmin (left, waitSliceMs)) < 0)
                return false;
        }

        return true;
    }

    bool makeListenerNonBlocking (juce::StreamingSocket& listener)
    {
        const auto handle = listener.getRawSocketHandle();

        if (handle < 0)
            return false;

       #if JUCE_WINDOWS
        u_long nonBlocking = 1;
        return ioctlsocket ((SOCKET) handle, (long) FIONBIO, &nonBlocking) == 0;
       #else
        const int flags = ::fcntl (handle, F_GETFL, 0);
        return flags != -1 && ::fcntl (handle, F_SETFL, flags | O_NONBLOCK) == 0;
       #endif
    }

    bool hasPendingConnection (juce::StreamingSocket& listener)
    {
        return listener.waitUntilReady (true, 0) == 1;
    }
} // namespace bridge
