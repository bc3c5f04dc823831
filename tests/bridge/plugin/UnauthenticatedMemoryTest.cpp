#include "BridgeFixture.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

// Another local user without the token floods the bridge: 128 connections at once, each sending
// up to 4 MiB of a request that looks valid but never names the token. The bridge must keep its
// memory near where it started and still answer a request with the token.
namespace
{
    double residentMiB()
    {
        long pages = 0, resident = 0;

        if (auto* statm = std::fopen ("/proc/self/statm", "r"))
        {
            if (std::fscanf (statm, "%ld %ld", &pages, &resident) != 2)
                resident = 0;

            std::fclose (statm);
        }

        return (double) resident * (double) ::sysconf (_SC_PAGESIZE) / (1024.0 * 1024.0);
    }

    /** Keeps `slots` non-blocking connections sending a token-less line of up to 4 MiB each; a
        connection the server closes is replaced by a new one. Notes the highest RSS it sees. */
    class Flood
    {
    public:
        Flood (int port, int slots) : targetPort (port), sockets ((size_t) slots, -1), sent ((size_t) slots, 0)
        {
            const std::string start = R"({"methode": "info", "parameter": ")";
            chunk.assign (65536, 'a');
            chunk.replace (0, start.size(), start);
            thread = std::thread ([this] { run(); });
        }

        ~Flood()
        {
            stop = true;
            thread.join();

            for (auto fd : sockets)
                if (fd >= 0)
                    ::close (fd);
        }

        std::atomic<double> peakMiB { 0.0 };
        std::atomic<long long> bytesSent { 0 };
        std::atomic<int> connectionsOpened { 0 };

    private:
        static constexpr std::size_t bytesPerConnection = 4u << 20;

        void open (size_t slot)
        {
            sockets[slot] = startConnection (targetPort);
            sent[slot] = 0;
            ++connectionsOpened;
        }

        void run()
        {
            for (size_t i = 0; i < sockets.size(); ++i)
                open (i);

            std::vector<pollfd> waits (sockets.size());

            while (! stop.load())
            {
                for (size_t i = 0; i < sockets.size(); ++i)
                    waits[i] = { sockets[i], (short) (sent[i] < bytesPerConnection ? POLLOUT : POLLIN), 0 };

                ::poll (waits.data(), waits.size(), 10);

                for (size_t i = 0; i < sockets.size(); ++i)
                {
                    const bool failed = (waits[i].revents & (POLLERR | POLLHUP)) != 0;
                    bool closed = failed;

                    if (! failed && (waits[i].revents & POLLOUT) != 0)
                    {
                        const auto offset = sent[i] % chunk.size();
                        const auto n = ::send (sockets[i], chunk.data() + offset, chunk.size() - offset, MSG_NOSIGNAL);

                        if (n > 0)
                        {
                            sent[i] += (size_t) n;
                            bytesSent += n;
                        }
                        else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
                        {
                            closed = true;
                        }
                    }
                    else if (! failed && (waits[i].revents & POLLIN) != 0)
                    {
                        char reply[4096];
                        closed = ::recv (sockets[i], reply, sizeof (reply), 0) <= 0;
                    }

                    if (closed)
                    {
                        ::close (sockets[i]);
                        open (i);
                    }
                }

                peakMiB = std::max (peakMiB.load(), residentMiB());
            }
        }

        const int targetPort;
        std::vector<int> sockets;
        std::vector<std::size_t> sent;
        std::string chunk;
        std::atomic<bool> stop { false };
        std::thread thread;
    };
} // namespace

TEST_F (BridgeTest, ATokenlessFloodHoldsLittleMemoryAndARequestWithTheTokenIsStillAnswered)
{
    const auto token = switchOn();
    const auto targetPort = aiBridge->port.load();
    pumpMessagesFor (100);
    const auto before = residentMiB();

    // Three requests during the flood, each of which must be answered while the flood goes on (it
    // has sent more by the time the reply is in); how long one takes is only printed, as it
    // depends on how much of the machine the flood leaves the bridge.
    std::vector<double> elapsed;
    std::vector<bool> floodWentOn;
    std::vector<std::optional<std::string>> received;
    double peak = 0.0;
    long long floodBytes = 0;
    const long long floodUnderWay = 128ll * 64 * 1024; // what the flood has sent before the requests
    int floodConnections = 0;

    {
        Flood flood (targetPort, 128);
        pumpMessagesUntil ([&] { return flood.bytesSent.load() > floodUnderWay; }, 60000); // watchdog

        for (int attempt = 0; attempt < 3; ++attempt)
        {
            const auto start = juce::Time::getMillisecondCounterHiRes();
            const auto sentBefore = flood.bytesSent.load();
            received.push_back (exchangeWhilePumping (requestLine (token, "vorschlag"), 60000)); // a watchdog
            elapsed.push_back (juce::Time::getMillisecondCounterHiRes() - start);
            floodWentOn.push_back (flood.bytesSent.load() > sentBefore);
        }

        pumpMessagesFor (500);
        peak = flood.peakMiB.load();
        floodBytes = flood.bytesSent.load();
        floodConnections = flood.connectionsOpened.load();
    }

    // The bridge closes what is left of the flood within a few turns.
    pumpMessagesFor (500);
    const auto after = residentMiB();

    std::printf ("RSS before %.1f MiB, highest during %.1f MiB, after %.1f MiB; the flood sent %.1f MiB on %d connections; "
                 "requests with the token answered after %.0f, %.0f and %.0f ms\n",
                 before, peak, after, (double) floodBytes / (1024.0 * 1024.0), floodConnections, elapsed[0], elapsed[1], elapsed[2]);

    for (size_t i = 0; i < received.size(); ++i)
    {
        ASSERT_TRUE (received[i].has_value());
        EXPECT_TRUE ((bool) juce::JSON::parse (juce::String (*received[i]))["ok"]) << *received[i];
        EXPECT_TRUE (floodWentOn[i]) << "the flood stood still during request " << i + 1;
    }

    EXPECT_GT (floodBytes, floodUnderWay) << "the flood must really have been sent";
    EXPECT_LT (peak - before, 64.0);
    EXPECT_LT (after - before, 64.0);
}
