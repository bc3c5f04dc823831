#include "bridge/program/McpServer.h"
#include "bridge/program/StdioProgram.h"

#include "bridge/program/FakeInstance.h"
#include "bridge/program/HeldInstance.h"

#include <gtest/gtest.h>

#include <ext/stdio_filebuf.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <set>
#include <istream>
#include <ostream>
#include <thread>

// The server loop with one instance frozen (it takes the requests and holds them unanswered until
// the test lets go): the other instance, "initialize", "ping" and "tools/list" are answered while
// the frozen calls are still under way, which the order of events shows; no fixed time decides.
namespace
{
    /** The server loop on its own thread, fed and read through pipes as the program's standard
        input and output are. */
    class PipedServer
    {
    public:
        explicit PipedServer (bridge::McpServer& server)
        {
            if (::pipe (toServer) != 0 || ::pipe (fromServer) != 0)
                throw std::runtime_error ("no pipes");

            thread = std::thread ([this, &server]
            {
                __gnu_cxx::stdio_filebuf<char> inBuffer (toServer[0], std::ios::in);
                __gnu_cxx::stdio_filebuf<char> outBuffer (fromServer[1], std::ios::out);
                std::istream in (&inBuffer);
                std::ostream out (&outBuffer);
                bridge::serveLines (server, in, out);
                out.flush();
                returned = true;
            }); // the buffers close their pipe ends when the loop has returned
        }

        ~PipedServer()
        {
            endInput();
            thread.join();
            ::close (fromServer[0]);
        }

        void send (const std::string& line)
        {
            const auto bytes = line + "\n";
            ASSERT_EQ (::write (toServer[1], bytes.data(), bytes.size()), (ssize_t) bytes.size());
        }

        void endInput()
        {
            if (toServer[1] >= 0)
                ::close (toServer[1]);

            toServer[1] = -1;
        }

        /** The next reply line, or an empty text when none comes within `timeoutMs` (a watchdog). */
        std::string nextLine (int timeoutMs = 30000)
        {
            const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

            for (;;)
            {
                const auto newline = pending.find ('\n');

                if (newline != std::string::npos)
                {
                    auto line = pending.substr (0, newline);
                    pending.erase (0, newline + 1);
                    return line;
                }

                const auto left = (int) (end - juce::Time::getMillisecondCounterHiRes());
                pollfd waiting { fromServer[0], POLLIN, 0 };

                if (left <= 0 || ::poll (&waiting, 1, left) <= 0)
                    return {};

                char chunk[65536];
                const auto n = ::read (fromServer[0], chunk, sizeof (chunk));

                if (n <= 0)
                    return {};

                pending.append (chunk, (std::size_t) n);
            }
        }

        std::atomic<bool> returned { false };

    private:
        int toServer[2] { -1, -1 };
        int fromServer[2] { -1, -1 };
        std::string pending;
        std::thread thread;
    };

    juce::var idOf (const std::string& line)
    {
        return juce::JSON::parse (juce::String (line))["id"];
    }

    /** A tool call; its number goes to the instance too (as "nr"), so that a request there can
        be told apart. */
    std::string call (int id, const char* instance)
    {
        return R"({"jsonrpc": "2.0", "id": )" + std::to_string (id)
             + R"(, "method": "tools/call", "params": {"name": "analyse", "arguments": {"instanz": ")" + instance
             + R"(", "nr": )" + std::to_string (id) + "}}}";
    }

    std::string request (int id, const char* method)
    {
        return R"({"jsonrpc": "2.0", "id": )" + std::to_string (id) + R"(, "method": ")" + method + "\"}";
    }

    std::string cancellation (int id)
    {
        return R"({"jsonrpc": "2.0", "method": "notifications/cancelled", "params": {"requestId": )" + std::to_string (id)
             + R"(, "reason": "abgebrochen"}})";
    }

    /** The next `count` reply lines by their id, in whatever order they come; a missing one is
        left out (the watchdog of each line ran out). */
    std::map<int, juce::var> nextReplies (PipedServer& piped, int count)
    {
        std::map<int, juce::var> replies;

        for (int i = 0; i < count; ++i)
        {
            const auto line = piped.nextLine();

            if (line.empty())
                break;

            const auto reply = juce::JSON::parse (juce::String (line));
            replies[(int) reply["id"]] = reply;
        }

        return replies;
    }

    juce::String toolText (const juce::var& reply)
    {
        return reply["result"]["content"][0]["text"].toString();
    }

    /** Two instances as the server sees them: "aaaa0001" frozen, holding every request until
        the test lets go (then answering -20), and "bbbb0002" answering -14 at once. */
    struct FrozenAndLive
    {
        HeldInstance frozen { R"({"ok": true, "ergebnis": {"lufs": -20}})" "\n" };
        FakeInstance live { FakeInstance::Behaviour::answer, FakeInstance::answering (juce::JSON::parse (R"({"lufs": -14})")) };
        bridge::McpServer server;

        FrozenAndLive()
        {
            server.timeoutMs = 120000; // a watchdog: the frozen calls end when the test lets go
            server.listInstances = [this] { return std::vector<bridge::Instance> { frozen.instance ("aaaa0001"),
                                                                                   live.instance ("bbbb0002") }; };
        }
    };
} // namespace

TEST (ConcurrentCalls, AFrozenInstanceHoldsUpNeitherTheOtherInstanceNorTheServersOwnMethods)
{
    FrozenAndLive instances;
    auto& frozen = instances.frozen;
    PipedServer piped (instances.server);
    piped.send (call (1, "aaaa0001"));

    // The frozen instance has the request before anything else is asked.
    ASSERT_TRUE (frozen.waitUntilRequests (1));

    const auto asked = juce::Time::getMillisecondCounterHiRes();
    piped.send (request (2, "tools/list"));
    piped.send (request (3, "ping"));
    piped.send (request (4, "initialize"));
    piped.send (call (5, "bbbb0002"));
    auto replies = nextReplies (piped, 4);
    const auto answeredMs = juce::Time::getMillisecondCounterHiRes() - asked;

    // All four came while the frozen call was still held: it has not been answered.
    EXPECT_EQ (replies.count (1), 0u) << "the frozen call ended before the others were answered";
    EXPECT_EQ (frozen.requests(), 1);
    EXPECT_TRUE (replies[2]["result"]["tools"].isArray());
    EXPECT_TRUE (replies[3]["result"].isObject());
    EXPECT_EQ (replies[4]["result"]["serverInfo"]["name"], juce::var ("glanzwerk"));
    EXPECT_TRUE (toolText (replies[5]).contains ("-14")) << toolText (replies[5]);

    frozen.release();
    const auto frozenReply = nextReplies (piped, 1);
    ASSERT_EQ (frozenReply.count (1), 1u);
    EXPECT_FALSE ((bool) frozenReply.at (1)["result"]["isError"]);
    EXPECT_TRUE (toolText (frozenReply.at (1)).contains ("-20"));

    std::printf ("tools/list, ping, initialize and a call to the other instance answered within %.1f ms while the call "
                 "to the frozen instance waited\n", answeredMs);
}

TEST (ConcurrentCalls, CallsBeyondAnInstancesPlacesWaitWhileEverythingElseGoesOnAndACancelledCallGivesItsPlaceUp)
{
    FrozenAndLive instances;
    auto& frozen = instances.frozen;
    PipedServer piped (instances.server);
    constexpr int held = 40, places = bridge::CallPlaces::perInstance;
    static_assert (held > places);

    for (int id = 1; id <= held; ++id)
        piped.send (call (id, "aaaa0001"));

    ASSERT_TRUE (frozen.waitUntilRequests (places));

    // The reader goes on past the calls that wait for a place: the server's own methods and a
    // call to the other instance are answered while all forty are under way.
    const auto asked = juce::Time::getMillisecondCounterHiRes();
    piped.send (request (100, "ping"));
    piped.send (request (101, "tools/list"));
    piped.send (call (102, "bbbb0002"));
    auto replies = nextReplies (piped, 3);
    const auto answeredMs = juce::Time::getMillisecondCounterHiRes() - asked;

    std::set<int> ids;

    for (const auto& reply : replies)
        ids.insert (reply.first);

    EXPECT_EQ (ids, (std::set<int> { 100, 101, 102 })) << "no call to the frozen instance has ended";
    EXPECT_TRUE (toolText (replies[102]).contains ("-14")) << toolText (replies[102]);
    EXPECT_EQ (frozen.requests(), places) << "only as many calls as the instance has places reach it";

    // A cancelled call that holds a place gives it up at once: a waiting call takes it and
    // reaches the instance, although none of the calls there has been answered.
    const auto cancelled = (int) juce::JSON::parse (juce::String (frozen.lines().front()))["parameter"]["nr"];
    piped.send (cancellation (cancelled));
    ASSERT_TRUE (frozen.waitUntilRequests (places + 1));

    frozen.release();
    piped.endInput();
    std::set<int> answered;

    for (auto line = piped.nextLine(); ! line.empty(); line = piped.nextLine())
    {
        const auto reply = juce::JSON::parse (juce::String (line));
        EXPECT_FALSE ((bool) reply["result"]["isError"]) << line;
        answered.insert ((int) reply["id"]);
    }

    std::set<int> expected;

    for (int id = 1; id <= held; ++id)
        if (id != cancelled)
            expected.insert (id);

    EXPECT_EQ (answered, expected) << "every call but the cancelled one is answered, once";
    EXPECT_EQ (frozen.requests(), held) << "the cancelled call was under way already; the others all went out";

    std::printf ("ping, tools/list and a call to another instance answered within %.1f ms while %d calls waited "
                 "for one instance\n", answeredMs, held);
}

TEST (ConcurrentCalls, EndOfInputStillWritesTheRepliesOfCallsUnderWayThenReturns)
{
    FrozenAndLive instances;
    auto& frozen = instances.frozen;
    PipedServer piped (instances.server);
    piped.send (call (1, "aaaa0001"));
    piped.send (call (2, "bbbb0002"));
    piped.send (request (3, "ping"));
    piped.endInput();

    // The input has ended, yet the loop waits for the frozen call: the other two are answered,
    // the loop has not returned.
    const auto first = nextReplies (piped, 2);
    EXPECT_EQ (first.count (2) + first.count (3), 2u);
    ASSERT_TRUE (frozen.waitUntilRequests (1));
    EXPECT_FALSE (piped.returned.load());

    frozen.release();
    const auto last = piped.nextLine();
    EXPECT_EQ (idOf (last), juce::var (1)) << last;
    EXPECT_TRUE (juce::JSON::parse (juce::String (last)).isObject()) << last;

    // Then the loop returns, and writes nothing more.
    EXPECT_EQ (piped.nextLine(), "");
    EXPECT_TRUE (piped.returned.load());
}
