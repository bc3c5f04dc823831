#include "bridge/program/InstanceClient.h"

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
    const std::string busyLine = R"({"ok": false, "fehler": "Instanz ausgelastet – Anfrage bitte wiederholen", "belegt": true})" "\n";
    const std::string answerLine = R"({"ok": true, "ergebnis": {"lufs": -14}})" "\n";
} // namespace

TEST (BusyInstance, ABusyReplyIsSentAgainUntilTheInstanceAnswersOrTheTimeOutEnds)
{
    std::atomic<int> busyRepliesLeft { 3 };
    FakeInstance busyThreeTimes (FakeInstance::Behaviour::answer,
                                 [&] (const std::string&) { return busyRepliesLeft-- > 0 ? busyLine : answerLine; });

    juce::String error;
    const auto result = bridge::sendRequest (busyThreeTimes.port(), FakeInstance::token, "analyse", juce::var(), "KI", 20000, error);
    EXPECT_EQ (error, "");
    EXPECT_EQ (result["lufs"], juce::var (-14));
    EXPECT_EQ (busyThreeTimes.requests().size(), 4u);

    // Busy for good: the instance's own message once the time-out is used up.
    FakeInstance alwaysBusy (FakeInstance::Behaviour::answer, [] (const std::string&) { return busyLine; });
    bool connected = false;
    const auto none = bridge::sendRequest (alwaysBusy.port(), FakeInstance::token, "analyse", juce::var(), "KI", 300, error, &connected);
    EXPECT_TRUE (none.isVoid());
    EXPECT_TRUE (connected);
    EXPECT_EQ (error, juce::String::fromUTF8 ("Instanz ausgelastet – Anfrage bitte wiederholen"));
    EXPECT_GE (alwaysBusy.requests().size(), 2u);

    // A refusal that is not "busy" is not sent again.
    FakeInstance refusing (FakeInstance::Behaviour::answer,
                           [] (const std::string&) { return std::string (R"({"ok": false, "fehler": "Nein"})" "\n"); });
    bridge::sendRequest (refusing.port(), FakeInstance::token, "analyse", juce::var(), "KI", 20000, error);
    EXPECT_EQ (error, "Nein");
    EXPECT_EQ (refusing.requests().size(), 1u);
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
