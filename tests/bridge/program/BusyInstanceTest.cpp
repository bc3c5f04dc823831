#include "bridge/program/InstanceClient.h"
#include "bridge/program/McpServer.h"

#include "bridge/program/AnnouncementFiles.h"
#include "bridge/program/FakeInstance.h"
#include "bridge/program/TestFolder.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

// An instance that had no room for a connection yet answers "busy" ("belegt") without carrying
// the request out; the bridge program sends the request again within its time-out. An instance
// whose backlog a flood has filled is still there.
namespace
{
    const std::string& busyLine = FakeInstance::busyLine;
    const std::string answerLine = R"({"ok": true, "ergebnis": {"lufs": -14}})" "\n";
} // namespace

TEST (BusyInstance, ABusyReplyIsSentAgainUntilTheInstanceAnswers)
{
    std::atomic<int> busyRepliesLeft { 3 };
    FakeInstance busyThreeTimes (FakeInstance::Behaviour::answer,
                                 [&] (const std::string&) { return busyRepliesLeft-- > 0 ? busyLine : answerLine; });

    juce::String error;
    const auto result = bridge::sendRequest (busyThreeTimes.port(), FakeInstance::token, "analyse", juce::var(), "KI", 20000, error);
    EXPECT_EQ (error, "");
    EXPECT_EQ (result["lufs"], juce::var (-14));
    EXPECT_EQ (busyThreeTimes.requests().size(), 4u);

    // A refusal that is not "busy" is not sent again.
    FakeInstance refusing (FakeInstance::Behaviour::answer,
                           [] (const std::string&) { return std::string (R"({"ok": false, "fehler": "Nein"})" "\n"); });
    bridge::sendRequest (refusing.port(), FakeInstance::token, "analyse", juce::var(), "KI", 20000, error);
    EXPECT_EQ (error, "Nein");
    EXPECT_EQ (refusing.requests().size(), 1u);
}

TEST (BusyInstance, ATryAfterABusyReplyThatRunsOutOfTimeEndsWithTheInstancesOwnMessage)
{
    // Busy at the first try; the second try is read and then held without a reply, so the time-out
    // ends it (after exactly two requests, however long each step takes).
    juce::StreamingSocket listener;
    ASSERT_TRUE (listener.createListener (0, "127.0.0.1"));
    std::atomic<int> requestsRead { 0 };

    std::thread instance ([&]
    {
        char request[65536];

        for (int attempt = 0; attempt < 2; ++attempt)
        {
            std::unique_ptr<juce::StreamingSocket> connection (listener.waitForNextConnection());

            if (connection == nullptr || connection->waitUntilReady (true, 60000) <= 0
                || connection->read (request, (int) sizeof (request), false) <= 0)
                return;

            ++requestsRead;

            if (attempt == 0)
                connection->write (busyLine.data(), (int) busyLine.size());
            else
                connection->waitUntilReady (true, 60000); // held until the client gives up and closes
        }
    });

    juce::String error;
    bool connected = false;
    const auto none = bridge::sendRequest (listener.getBoundPort(), FakeInstance::token, "analyse", juce::var(), "KI", 1500,
                                           error, &connected);
    instance.join();
    listener.close();

    EXPECT_TRUE (none.isVoid());
    EXPECT_TRUE (connected);
    EXPECT_EQ (error, juce::String::fromUTF8 ("Instanz ausgelastet – Anfrage bitte wiederholen")) << "not a bare time-out";
    EXPECT_EQ (requestsRead.load(), 2);
}

TEST (BusyInstance, ALineSentTheMomentTheConnectionStandsIsReadHoweverLongTheOwnerLookupTakes)
{
    // An instance crowded by silent connections gives up each one that stays silent for a moment.
    // The owner of its port is asked before connecting, so a slow lookup leaves no silent moment.
    TestFolder scratch;
    FakeInstance crowded (FakeInstance::Behaviour::busyWhenSilent, FakeInstance::answering ("da"));
    writeAnnouncement (scratch.folder, makeAnnouncement ("66666666", crowded.port(), FakeInstance::token));

    for (const int lookupMs : { 0, 200, 500 })
    {
        const bridge::ListenerOwnerLookup slowLookup = [lookupMs] (int port)
        {
            juce::Thread::sleep (lookupMs);
            return bridge::lookUpListenerOwner (port);
        };

        bridge::McpServer server;
        server.listenerOwner = slowLookup;
        server.listInstances = [&] { return bridge::findLiveInstances (scratch.folder, bridge::liveProbeTimeoutMs, slowLookup); };

        const auto result = server.callTool (juce::JSON::parse (R"({"name": "analyse"})"));
        EXPECT_FALSE ((bool) result["isError"]) << lookupMs << " ms: " << result["content"][0]["text"].toString();
        EXPECT_EQ (result["content"][0]["text"].toString(), "\"da\"") << lookupMs << " ms";
    }

    EXPECT_EQ (crowded.requests().size(), 3u);
}

TEST (BusyInstance, ABusyReplyIsReadEvenWhenTheInstanceResetsTheConnectionAfterIt)
{
    // The instance pushes a connection out before it has read the request: its reply is followed
    // by a reset, as closing a socket with unread bytes sends one.
    juce::StreamingSocket listener;
    ASSERT_TRUE (listener.createListener (0, "127.0.0.1"));

    std::thread instance ([&]
    {
        std::unique_ptr<juce::StreamingSocket> pushedOut (listener.waitForNextConnection());

        if (pushedOut == nullptr || pushedOut->waitUntilReady (true, 20000) <= 0)
            return;

        pushedOut->write (busyLine.data(), (int) busyLine.size());
        pushedOut->close();

        std::unique_ptr<juce::StreamingSocket> served (listener.waitForNextConnection());

        if (served == nullptr)
            return;

        char request[65536];

        if (served->waitUntilReady (true, 20000) > 0 && served->read (request, (int) sizeof (request), false) > 0)
            served->write (answerLine.data(), (int) answerLine.size());
    });

    juce::String error;
    const auto result = bridge::sendRequest (listener.getBoundPort(), FakeInstance::token, "analyse", juce::var(), "KI", 20000, error);
    listener.close(); // a client that did not try again leaves the instance waiting for it
    instance.join();

    EXPECT_EQ (error, "");
    EXPECT_EQ (result["lufs"], juce::var (-14));
}

TEST (BusyInstance, AnInstanceWhoseBacklogIsFullKeepsItsAnnouncement)
{
    // A listener that takes no connection, with a backlog of one that two connections fill: a
    // further connection does not get through, as with an instance under a flood of connections.
    const auto listening = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    socklen_t length = sizeof (address);
    ASSERT_EQ (::bind (listening, reinterpret_cast<sockaddr*> (&address), sizeof (address)), 0);
    ASSERT_EQ (::listen (listening, 0), 0);
    ASSERT_EQ (::getsockname (listening, reinterpret_cast<sockaddr*> (&address), &length), 0);
    const auto port = (int) ntohs (address.sin_port);

    std::vector<int> waiting;

    for (int i = 0; i < 2; ++i)
    {
        waiting.push_back (::socket (AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        ::connect (waiting.back(), reinterpret_cast<sockaddr*> (&address), sizeof (address));
    }

    TestFolder scratch;
    const auto file = writeAnnouncement (scratch.folder, makeAnnouncement ("55555555", port, FakeInstance::token));
    const auto instances = bridge::findLiveInstances (scratch.folder);

    ASSERT_EQ (instances.size(), 1u);
    EXPECT_EQ (instances[0].id, "55555555");
    EXPECT_TRUE (file.existsAsFile());

    for (auto fd : waiting)
        ::close (fd);

    ::close (listening);
}
