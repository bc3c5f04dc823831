#include "bridge/program/McpServer.h"
#include "bridge/program/StdioProgram.h"

#include "bridge/program/FakeInstance.h"
#include "helpers/WaitUntil.h"

#include <gtest/gtest.h>

#include <ext/stdio_filebuf.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <istream>
#include <ostream>
#include <thread>

// The server loop with one instance frozen (it takes the request and never answers): the other
// instance, "initialize", "ping" and "tools/list" are answered meanwhile, and the frozen call ends
// at its own deadline.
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

    std::string call (int id, const char* instance)
    {
        return R"({"jsonrpc": "2.0", "id": )" + std::to_string (id)
             + R"(, "method": "tools/call", "params": {"name": "analyse", "arguments": {"instanz": ")" + instance + "\"}}}";
    }

    std::string request (int id, const char* method)
    {
        return R"({"jsonrpc": "2.0", "id": )" + std::to_string (id) + R"(, "method": ")" + method + "\"}";
    }
} // namespace

TEST (ConcurrentCalls, AFrozenInstanceHoldsUpNeitherTheOtherInstanceNorTheServersOwnMethods)
{
    FakeInstance frozen (FakeInstance::Behaviour::hang);
    FakeInstance live (FakeInstance::Behaviour::answer, FakeInstance::answering (juce::JSON::parse (R"({"lufs": -14})")));

    bridge::McpServer server;
    server.timeoutMs = 2000;
    server.listInstances = [&] { return std::vector<bridge::Instance> { frozen.instance ("aaaa0001"), live.instance ("bbbb0002") }; };

    PipedServer piped (server);
    const auto start = juce::Time::getMillisecondCounterHiRes();
    piped.send (call (1, "aaaa0001"));

    // The frozen instance has the request before anything else is asked.
    ASSERT_TRUE (testing_support::waitUntil ([&] { return ! frozen.requests().empty(); }, 30000));
    ASSERT_EQ (frozen.requests().size(), 1u);

    const auto asked = juce::Time::getMillisecondCounterHiRes();
    piped.send (request (2, "tools/list"));
    const auto listed = piped.nextLine();
    const auto listMs = juce::Time::getMillisecondCounterHiRes() - asked;

    piped.send (request (3, "ping"));
    const auto pinged = piped.nextLine();
    piped.send (request (4, "initialize"));
    const auto initialized = piped.nextLine();
    piped.send (call (5, "bbbb0002"));
    const auto otherInstance = piped.nextLine();

    // Only now, and only after its deadline, the frozen call ends.
    const auto frozenReply = piped.nextLine();
    const auto frozenMs = juce::Time::getMillisecondCounterHiRes() - start;

    std::printf ("tools/list answered after %.1f ms while the call to the frozen instance waited; that call ended after "
                 "%.0f ms (deadline %d ms)\n", listMs, frozenMs, server.timeoutMs);

    EXPECT_EQ (idOf (listed), juce::var (2)) << listed;
    EXPECT_TRUE (juce::JSON::parse (juce::String (listed))["result"]["tools"].isArray());
    EXPECT_EQ (idOf (pinged), juce::var (3)) << pinged;
    EXPECT_EQ (idOf (initialized), juce::var (4)) << initialized;
    EXPECT_EQ (idOf (otherInstance), juce::var (5)) << otherInstance;
    EXPECT_TRUE (juce::String (otherInstance).contains ("-14")) << otherInstance;

    const auto frozenResult = juce::JSON::parse (juce::String (frozenReply));
    EXPECT_EQ (frozenResult["id"], juce::var (1)) << frozenReply;
    EXPECT_TRUE ((bool) frozenResult["result"]["isError"]);
    EXPECT_EQ (frozenResult["result"]["content"][0]["text"].toString(),
               "Glanzwerk (Instanz aaaa0001): Keine Antwort (Zeitueberschreitung)");
    EXPECT_GE (frozenMs, (double) server.timeoutMs);
}

TEST (ConcurrentCalls, EndOfInputStillWritesTheRepliesOfCallsUnderWayThenReturns)
{
    FakeInstance frozen (FakeInstance::Behaviour::neverRead);
    FakeInstance live (FakeInstance::Behaviour::answer, FakeInstance::answering (juce::JSON::parse (R"({"lufs": -9})")));

    bridge::McpServer server;
    server.timeoutMs = 1000;
    server.listInstances = [&] { return std::vector<bridge::Instance> { frozen.instance ("aaaa0001"), live.instance ("bbbb0002") }; };

    PipedServer piped (server);
    piped.send (call (1, "aaaa0001"));
    piped.send (call (2, "bbbb0002"));
    piped.send (request (3, "ping"));
    piped.endInput();

    std::vector<int> ids;

    for (int i = 0; i < 3; ++i)
    {
        const auto line = piped.nextLine();
        ASSERT_FALSE (line.empty()) << "reply " << i + 1 << " of 3 is missing";
        ids.push_back ((int) idOf (line));

        // Every reply is one whole line of JSON.
        EXPECT_TRUE (juce::JSON::parse (juce::String (line)).isObject()) << line;
    }

    // The frozen call ends last; the loop returns once its reply is out, and writes nothing more.
    EXPECT_EQ (ids.back(), 1);
    EXPECT_EQ (piped.nextLine (30000), "");
    EXPECT_TRUE (piped.returned.load());
}
