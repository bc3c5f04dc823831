/*
 * Runs a loopback listener on its own thread that accepts any number of connections side by side,
 * reads each one up to its first newline, records that line under the mutex and wakes waiters,
 * then leaves the connection unanswered. Once release() sets its flag, every connection with a
 * complete line gets the fixed reply and is closed. The constructor binds and listens before the
 * thread starts, and the destructor stops and joins the thread before it closes the listening
 * socket.
 */
#include "HeldInstance.h"

#include "FakeInstance.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <vector>

HeldInstance::HeldInstance (std::string replyLine) : reply (std::move (replyLine))
{
    // Non-blocking, so the accept4 and recv loops in run() end at "no more for now" instead of
    // stalling the thread, which must keep checking its flags.
    listenFd = ::socket (AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    // With sin_port left 0 the system picks the port; getsockname reads it back into `address`,
    // and `length` is both its input size and its output size.
    socklen_t length = sizeof (address);

    // A backlog of 512 lets many client calls queue before run() drains them with accept4.
    if (listenFd < 0 || ::bind (listenFd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0
        || ::listen (listenFd, 512) != 0 || ::getsockname (listenFd, reinterpret_cast<sockaddr*> (&address), &length) != 0)
        throw std::runtime_error ("held instance cannot listen");

    listeningPort = (int) ntohs (address.sin_port);
    // Started last because run() reads listenFd and the flags.
    thread = std::thread ([this] { run(); });
}

HeldInstance::~HeldInstance()
{
    // run() sees the flag only between passes, and each pass waits at most 10 ms in poll, so the
    // join returns soon after.
    stopping = true;
    thread.join();
    ::close (listenFd);
}

bridge::Instance HeldInstance::instance (const juce::String& id) const
{
    bridge::Instance result;
    result.id = id;
    result.token = FakeInstance::token;
    result.port = listeningPort;
    return result;
}

int HeldInstance::requests() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return (int) received.size();
}

std::vector<std::string> HeldInstance::lines() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return received;
}

bool HeldInstance::waitUntilRequests (int count, int watchdogMs) const
{
    std::unique_lock<std::mutex> lock (mutex);
    return requestRead.wait_for (lock, std::chrono::milliseconds (watchdogMs), [&] { return (int) received.size() >= count; });
}

void HeldInstance::release()
{
    // Held connections are not polled, so nothing wakes the thread for them; run() sends their
    // replies on its next pass, at most about 10 ms later.
    released = true;
}

void HeldInstance::run()
{
    struct Connection
    {
        int fd;
        std::string line;
        bool complete = false, done = false;
    };

    std::vector<Connection> connections;

    while (! stopping)
    {
        // Held connections are not waited on: nothing more comes from them until they are answered.
        std::vector<pollfd> waits { { listenFd, POLLIN, 0 } };

        for (const auto& connection : connections)
            if (! connection.complete)
                waits.push_back ({ connection.fd, POLLIN, 0 });

        ::poll (waits.data(), waits.size(), 10);

        // Accepts until the queue is empty, so a burst of connections is taken in a single pass.
        for (int fd; (fd = ::accept4 (listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC)) >= 0;)
            connections.push_back ({ fd, {}, false, false });

        for (auto& connection : connections)
        {
            char chunk[65536];

            while (! connection.complete)
            {
                const auto n = ::recv (connection.fd, chunk, sizeof (chunk), 0);

                // A negative result (no data yet) leaves the connection open for the next pass.
                if (n <= 0)
                {
                    connection.done = n == 0; // closed by the client before its line was whole
                    break;
                }

                connection.line.append (chunk, (std::size_t) n);
                const auto newline = connection.line.find ('\n');

                if (newline != std::string::npos)
                {
                    // Marking it complete ends the read loop, so bytes after the newline are kept
                    // but never recorded.
                    connection.complete = true;
                    const std::lock_guard<std::mutex> lock (mutex);
                    received.push_back (connection.line.substr (0, newline));
                    requestRead.notify_all();
                }
            }

            // Connections read before release() are answered here on the first pass after it,
            // without ever being polled again.
            if (connection.complete && released)
            {
                ::send (connection.fd, reply.data(), reply.size(), MSG_NOSIGNAL);
                connection.done = true;
            }
        }

        // Erasing returns the next iterator, so closed connections are dropped without skipping an
        // element.
        for (auto it = connections.begin(); it != connections.end();)
        {
            if (it->done)
            {
                ::close (it->fd);
                it = connections.erase (it);
            }
            else
            {
                ++it;
            }
        }
    }

    // Held connections still open at stop are closed without a reply.
    for (const auto& connection : connections)
        ::close (connection.fd);
}
