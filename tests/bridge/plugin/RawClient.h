#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>

// A bare TCP client for 127.0.0.1 that sends exactly the bytes a test gives it, the way a faulty
// or hostile local program could, and reads what comes back.
class RawClient
{
public:
    explicit RawClient (int port)
    {
        fd = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);

        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons ((uint16_t) port);
        address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);

        if (fd >= 0 && ::connect (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0)
            closeNow();
    }

    ~RawClient() { closeNow(); }

    RawClient (const RawClient&) = delete;
    RawClient& operator= (const RawClient&) = delete;

    bool isConnected() const { return fd >= 0; }

    /** Sends everything unless the server closes first. */
    bool send (const std::string& bytes)
    {
        std::size_t sent = 0;

        while (fd >= 0 && sent < bytes.size())
        {
            const auto n = ::send (fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);

            if (n <= 0)
                return false;

            sent += (std::size_t) n;
        }

        return fd >= 0;
    }

    /** Everything the server sends until it closes the connection (or the time is up, then
        nothing). An empty text means: closed without a reply. */
    std::optional<std::string> readUntilClosed (int timeoutMs)
    {
        std::string received;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

        while (fd >= 0)
        {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (end - std::chrono::steady_clock::now()).count();

            if (left <= 0)
                return std::nullopt;

            pollfd waiting { fd, POLLIN, 0 };

            if (::poll (&waiting, 1, (int) left) <= 0)
                continue;

            char chunk[65536];
            const auto n = ::recv (fd, chunk, sizeof (chunk), 0);

            if (n <= 0)
                return received; // closed (a reset counts as closed)

            received.append (chunk, (std::size_t) n);
        }

        return std::nullopt;
    }

    /** Whether the server has closed its side (looked at without waiting or taking any bytes). */
    bool peerHasClosed() const
    {
        if (fd < 0)
            return true;

        pollfd waiting { fd, POLLIN, 0 };

        if (::poll (&waiting, 1, 0) <= 0)
            return false;

        char byte;
        return ::recv (fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) <= 0;
    }

    /** Tells the server that nothing more will come (half-close), as a probe that connects and
        closes does. */
    void finishSending()
    {
        if (fd >= 0)
            ::shutdown (fd, SHUT_WR);
    }

    /** Closes with a reset instead of an orderly shutdown, as a crashing client would. */
    void reset()
    {
        if (fd < 0)
            return;

        linger abort { 1, 0 };
        ::setsockopt (fd, SOL_SOCKET, SO_LINGER, &abort, sizeof (abort));
        closeNow();
    }

    void closeNow()
    {
        if (fd >= 0)
            ::close (fd);

        fd = -1;
    }

private:
    int fd = -1;
};

/** Starts a connection to 127.0.0.1:`port` without waiting for it to stand (it completes later),
    as a program that opens many at once does; returns its descriptor, or -1. */
inline int startConnection (int port)
{
    const auto fd = ::socket (AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons ((uint16_t) port);
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);

    if (fd >= 0)
        ::connect (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)); // in progress

    return fd;
}

/** Connects, sends the bytes and returns what came back before the server closed. */
inline std::optional<std::string> exchangeLine (int port, const std::string& bytes, int timeoutMs = 20000)
{
    RawClient client (port);

    if (! client.isConnected())
        return std::nullopt;

    client.send (bytes);
    return client.readUntilClosed (timeoutMs);
}
