#include "BridgeFixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

// The bridge under many connections at once: a local user without the token who opens hundreds
// of silent connections, and an AI client that makes many calls in parallel. A client that holds
// the token must always get its reply.
namespace
{
    /** Lets the test process open more sockets than the usual soft limit of 1024. */
    void raiseFileDescriptorLimit()
    {
        rlimit limit {};

        if (::getrlimit (RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max)
        {
            limit.rlim_cur = limit.rlim_max;
            ::setrlimit (RLIMIT_NOFILE, &limit);
        }
    }

    enum class Outcome { answered, busy, closedWithoutReply, noReplyInTime, notConnected };

    /** One request on a fresh connection, classified by what came back. */
    Outcome callOnce (int port, const std::string& line, int timeoutMs)
    {
        RawClient client (port);

        if (! client.isConnected())
            return Outcome::notConnected;

        client.send (line);
        const auto received = client.readUntilClosed (timeoutMs);

        if (! received.has_value())
            return Outcome::noReplyInTime;

        if (received->empty())
            return Outcome::closedWithoutReply;

        const auto reply = juce::JSON::parse (juce::String::fromUTF8 (received->data(), (int) received->size()));
        return (bool) reply["belegt"] ? Outcome::busy : Outcome::answered;
    }

    /** A call as the bridge program makes it: a "busy" reply is tried again until the deadline. */
    Outcome callRetryingWhileBusy (int port, const std::string& line, int deadlineMs, int& busyReplies)
    {
        const auto end = juce::Time::getMillisecondCounterHiRes() + deadlineMs;

        for (;;)
        {
            const auto left = (int) (end - juce::Time::getMillisecondCounterHiRes());
            const auto outcome = callOnce (port, line, std::max (left, 1));

            if (outcome != Outcome::busy || left <= 0)
                return outcome;

            ++busyReplies;
        }
    }

    /** Keeps `count` connections open that never send a byte; whichever the server closes is
        opened again at once, as a loop of connect() would. */
    class SilentCrowd
    {
    public:
        SilentCrowd (int port, int count) : targetPort (port), sockets ((std::size_t) count, -1)
        {
            for (auto& fd : sockets)
                fd = startConnection (targetPort);

            thread = std::thread ([this] { run(); });
        }

        ~SilentCrowd()
        {
            stop = true;
            thread.join();

            for (auto fd : sockets)
                if (fd >= 0)
                    ::close (fd);
        }

        /** How many of the connections are open now (connected, or still connecting). */
        int openCount() const { return (int) std::count_if (sockets.begin(), sockets.end(), [] (int fd) { return fd >= 0; }); }

        std::atomic<long> reopened { 0 };

    private:
        void run()
        {
            std::vector<pollfd> waits (sockets.size());

            while (! stop.load())
            {
                for (std::size_t i = 0; i < sockets.size(); ++i)
                    waits[i] = { sockets[i], POLLIN, 0 };

                ::poll (waits.data(), waits.size(), 20);

                for (std::size_t i = 0; i < sockets.size(); ++i)
                {
                    if ((waits[i].revents & (POLLIN | POLLERR | POLLHUP)) == 0)
                        continue;

                    ::close (sockets[i]);
                    sockets[i] = startConnection (targetPort);
                    ++reopened;
                }
            }
        }

        const int targetPort;
        std::vector<int> sockets;
        std::atomic<bool> stop { false };
        std::thread thread;
    };

    double percentile (std::vector<double> values, double fraction)
    {
        if (values.empty())
            return 0.0;

        std::sort (values.begin(), values.end());
        const auto rank = (std::size_t) std::ceil (fraction * (double) values.size());
        return values[std::clamp<std::size_t> (rank, 1, values.size()) - 1];
    }
} // namespace

TEST_F (BridgeTest, NineHundredSilentConnectionsWithoutTheTokenShutNoCallOut)
{
    raiseFileDescriptorLimit();
    const auto token = switchOn();
    const auto targetPort = aiBridge->port.load();

    // A client that has connected but whose line comes only after 900 silent newcomers (its
    // process was held up) is answered, not closed on in silence.
    RawClient late (targetPort);
    ASSERT_TRUE (late.isConnected());

    SilentCrowd crowd (targetPort, 900);
    ASSERT_EQ (crowd.openCount(), 900);

    // The server has taken every connection of the crowd (it closes those it pushes out, and the
    // crowd opens them again).
    ASSERT_TRUE (pumpMessagesUntil ([&] { return crowd.reopened.load() >= 900; }, 60000))
        << "the server took only " << crowd.reopened.load() << " of the silent connections";

    late.send (requestLine (token, "vorschlag"));
    std::optional<std::string> lateReply;
    ASSERT_TRUE (runClientWhilePumping ([&] { lateReply = late.readUntilClosed (20000); }));
    ASSERT_TRUE (lateReply.has_value());
    EXPECT_FALSE (lateReply->empty()) << "closed without a reply";

    constexpr int calls = 50;
    std::vector<double> elapsed;
    int answered = 0, busyReplies = 0, closedWithoutReply = 0, otherFailures = 0;

    const bool finished = runClientWhilePumping ([&]
    {
        for (int i = 0; i < calls; ++i)
        {
            const auto start = juce::Time::getMillisecondCounterHiRes();
            const auto outcome = callRetryingWhileBusy (targetPort, requestLine (token, "vorschlag"), 20000, busyReplies);
            elapsed.push_back (juce::Time::getMillisecondCounterHiRes() - start);

            if (outcome == Outcome::answered)
                ++answered;
            else if (outcome == Outcome::closedWithoutReply)
                ++closedWithoutReply;
            else
                ++otherFailures;
        }
    }, calls * 25000);

    std::printf ("900 silent connections (reopened %ld times): %d of %d calls answered, %d closed without a reply, "
                 "%d otherwise failed, %d busy replies tried again; p50 %.1f ms, p99 %.1f ms\n",
                 crowd.reopened.load(), answered, calls, closedWithoutReply, otherFailures, busyReplies,
                 percentile (elapsed, 0.5), percentile (elapsed, 0.99));

    ASSERT_TRUE (finished);
    EXPECT_EQ (answered, calls);
}

TEST_F (BridgeTest, TwoHundredClientsWithTheTokenAtOnceGetAReplyToEveryCall)
{
    raiseFileDescriptorLimit();
    const auto token = switchOn();
    const auto targetPort = aiBridge->port.load();
    const auto line = requestLine (token, "vorschlag");

    constexpr int clients = 200;
    constexpr double runMs = 3000.0;
    std::atomic<int> answered { 0 }, busy { 0 }, closedWithoutReply { 0 }, noReplyInTime { 0 }, notConnected { 0 };

    const bool finished = runClientWhilePumping ([&]
    {
        std::vector<std::thread> threads;
        const auto end = juce::Time::getMillisecondCounterHiRes() + runMs;

        for (int c = 0; c < clients; ++c)
        {
            threads.emplace_back ([&]
            {
                while (juce::Time::getMillisecondCounterHiRes() < end)
                {
                    switch (callOnce (targetPort, line, 20000))
                    {
                        case Outcome::answered:           ++answered; break;
                        case Outcome::busy:               ++busy; break;
                        case Outcome::closedWithoutReply: ++closedWithoutReply; break;
                        case Outcome::noReplyInTime:      ++noReplyInTime; break;
                        case Outcome::notConnected:       ++notConnected; break;
                    }
                }
            });
        }

        for (auto& thread : threads)
            thread.join();
    }, 120000);

    const auto total = answered + busy + closedWithoutReply + noReplyInTime + notConnected;
    std::printf ("%d clients for %.0f s: %d calls, %d answered, %d busy, %d closed without a reply, %d without a reply "
                 "in time, %d not connected\n",
                 clients, runMs / 1000.0, total, answered.load(), busy.load(), closedWithoutReply.load(), noReplyInTime.load(),
                 notConnected.load());

    ASSERT_TRUE (finished);
    EXPECT_GT (answered.load(), 0);
    EXPECT_EQ (closedWithoutReply.load(), 0);
    EXPECT_EQ (noReplyInTime.load(), 0);
    EXPECT_EQ (notConnected.load(), 0);
}
