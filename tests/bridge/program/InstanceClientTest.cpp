#include "bridge/program/InstanceClient.h"

#include "bridge/program/AnnouncementFiles.h"
#include "bridge/program/FakeInstance.h"
#include "bridge/program/TestFolder.h"

#include <gtest/gtest.h>

#include <atomic>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
    using Behaviour = FakeInstance::Behaviour;

    struct Outcome
    {
        juce::var result;
        juce::String error;
        juce::uint32 elapsedMs;
    };

    Outcome request (int port, int timeoutMs, const juce::var& parameter = juce::var (new juce::DynamicObject()),
                     const juce::String& instanceToken = FakeInstance::token)
    {
        Outcome outcome;
        const auto start = juce::Time::getMillisecondCounter();
        outcome.result = bridge::sendRequest (port, instanceToken, "analyse", parameter, "Claude", timeoutMs, outcome.error);
        outcome.elapsedMs = juce::Time::getMillisecondCounter() - start;
        return outcome;
    }
} // namespace

TEST (InstanceClient, SendsExactlyOneRequestLineWithTokenMethodParameterAndClient)
{
    FakeInstance fake (Behaviour::answer, FakeInstance::answering (juce::JSON::parse (R"({"lufs": -14.2})")));
    const auto parameter = juce::JSON::parse (R"({"modul": "eq", "alle": true, "text": "zwei\nZeilen"})");

    const auto outcome = request (fake.port(), 2000, parameter);

    EXPECT_TRUE (outcome.error.isEmpty()) << outcome.error;
    EXPECT_EQ (juce::JSON::toString (outcome.result, true), R"({"lufs": -14.2})");
    ASSERT_EQ (fake.requests().size(), 1u);
    EXPECT_EQ (fake.requests()[0],
               R"({"token": "0123456789abcdef0123456789abcdef0123456789abcdef", "methode": "analyse", )"
               R"("parameter": {"modul": "eq", "alle": true, "text": "zwei\nZeilen"}, "client": "Claude"})");

    EXPECT_EQ (bridge::makeRequestLine ("t", "info", juce::var (new juce::DynamicObject()), "Terminal"),
               "{\"token\": \"t\", \"methode\": \"info\", \"parameter\": {}, \"client\": \"Terminal\"}\n");
}

TEST (InstanceClient, RepliesBecomeResultsOrTheInstancesOwnMessage)
{
    const struct
    {
        const char* replyBytes;
        const char* expectedResult; // JSON of the result when the call succeeds
        const char* expectedError;  // "" on success
    } cases[] = {
        { "{\"ok\": true, \"ergebnis\": {\"a\": [1, 2]}}\n", R"({"a": [1, 2]})", "" },
        { "  {\"ok\": true, \"ergebnis\": 3}  \r\nNachklapp ohne Bedeutung", "3", "" },
        { "{\"ok\": true}\n", "null", "" },
        { "{\"ok\": false, \"fehler\": \"Unbekannte Methode: analyse\"}\n", "", "Unbekannte Methode: analyse" },
        { "{\"ok\": false, \"fehler\": \"Plugin antwortet nicht (Oberfl\xc3\xa4" "che blockiert?)\"}\n", "",
          "Plugin antwortet nicht (Oberfl\xc3\xa4" "che blockiert?)" },
        { "{\"ok\": false}\n", "", "Unbekannter Fehler" },
        { "{\"ok\": false, \"fehler\": \"\"}\n", "", "Unbekannter Fehler" }, // an empty message is still a failure
        { "{\"ergebnis\": 1}\n", "", "Unbekannter Fehler" },
        { "kein JSON\n", "", "Unbekannter Fehler" },
        { "{\"ok\": true, \"ergebnis\": 1}", "", "Instanz hat die Verbindung ohne Antwort geschlossen" }, // before the newline
        { "", "", "Instanz hat die Verbindung ohne Antwort geschlossen" },
        { "{\"ok\": false, \"fehler\": {\"a\": [1]}}\n", "", "{\"a\": [1]}" }, // never JUCE's "Object 0x…"
    };

    for (const auto& c : cases)
    {
        const std::string bytes = c.replyBytes;
        FakeInstance fake (Behaviour::answer, [bytes] (const std::string&) { return bytes; });
        const auto outcome = request (fake.port(), 2000);

        EXPECT_EQ (outcome.error, juce::String::fromUTF8 (c.expectedError)) << c.replyBytes;

        if (*c.expectedError == 0)
            EXPECT_EQ (juce::JSON::toString (outcome.result, true), c.expectedResult) << c.replyBytes;
        else
            EXPECT_TRUE (outcome.result.isVoid()) << c.replyBytes;
    }
}

TEST (InstanceClient, ASilentInstanceRunsIntoTheTimeOutAndOneThatClosesSaysSo)
{
    {
        // The instance holds the request until it is destroyed: the call returns by its time-out.
        FakeInstance fake (Behaviour::hang);
        const auto outcome = request (fake.port(), 500);
        EXPECT_EQ (outcome.error, "Keine Antwort (Zeitueberschreitung)");
        EXPECT_GE (outcome.elapsedMs, 490u);
        EXPECT_LT (outcome.elapsedMs, 5000u); // watchdog: ten times the time-out
        EXPECT_EQ (fake.requests().size(), 1u);
    }
    {
        // Closed at once: that is no time-out, and the message must not pretend it is. The close
        // ends the wait, so the call returns before its (long) time-out.
        const int timeoutMs = 30000;
        FakeInstance fake (Behaviour::closeWithoutReply);
        const auto outcome = request (fake.port(), timeoutMs);
        EXPECT_EQ (outcome.error, "Instanz hat die Verbindung ohne Antwort geschlossen");
        EXPECT_LT (outcome.elapsedMs, (juce::uint32) timeoutMs);
    }

    const UnusedPort unused;
    EXPECT_EQ (request (unused.port(), 2000).error, "Instanz antwortet nicht (Port " + juce::String (unused.port()) + ")");
}

TEST (InstanceClient, AReplyLineOfUpToFourMebibytesIsReadAndALongerOneAbandoned)
{
    const std::string head = "{\"ok\": true, \"ergebnis\": \"", tail = "\"}";
    const auto replyOfLength = [&] (size_t length)
    {
        return head + std::string (length - head.size() - tail.size(), 'x') + tail + "\n";
    };

    {
        FakeInstance fake (Behaviour::answer, [&] (const std::string&) { return replyOfLength (bridge::maxReplyBytes); });
        const auto outcome = request (fake.port(), 5000);
        EXPECT_TRUE (outcome.error.isEmpty()) << outcome.error;
        EXPECT_EQ (static_cast<size_t> (outcome.result.toString().length()), bridge::maxReplyBytes - head.size() - tail.size());
    }
    {
        FakeInstance fake (Behaviour::answer, [&] (const std::string&) { return replyOfLength (bridge::maxReplyBytes + 1); });
        EXPECT_EQ (request (fake.port(), 5000).error, "Keine Antwort (Zeitueberschreitung)");
    }
}

TEST (InstanceClient, ALargeRequestGoesOutWholeOrFailsWithinTheTimeOut)
{
    // Far more than a socket buffer holds, so the bytes leave in many partial writes.
    const juce::String bigText = juce::String::repeatedString ("abcdefgh", 1024 * 1024);
    auto* object = new juce::DynamicObject();
    object->setProperty ("begruendung", bigText);
    const juce::var parameter (object);

    {
        FakeInstance fake (Behaviour::answer, FakeInstance::answering ("gelesen"));
        const auto outcome = request (fake.port(), 10000, parameter);
        EXPECT_TRUE (outcome.error.isEmpty()) << outcome.error;
        ASSERT_EQ (fake.requests().size(), 1u);
        EXPECT_EQ (fake.requests()[0].size() + 1, static_cast<size_t> (bridge::makeRequestLine (FakeInstance::token, "analyse", parameter, "Claude").getNumBytesAsUTF8()));
    }
    {
        // An instance that never reads: the send buffers fill and the time-out ends the wait. The
        // line is made before the time-out starts; how long that takes on this machine just now
        // counts into the watchdog, ten times it all.
        const auto makingStart = juce::Time::getMillisecondCounter();
        bridge::makeRequestLine (FakeInstance::token, "analyse", parameter, "Claude");
        const auto makingMs = juce::Time::getMillisecondCounter() - makingStart;

        const int timeoutMs = 300;
        FakeInstance fake (Behaviour::neverRead);
        const auto outcome = request (fake.port(), timeoutMs, parameter);
        EXPECT_EQ (outcome.error, "Senden fehlgeschlagen");
        EXPECT_LT (outcome.elapsedMs, 10 * (timeoutMs + makingMs)) << "making the line took " << makingMs << " ms";
    }
    {
        // An instance that closes while the request is still going out: a failure, not a signal
        // that ends the process.
        FakeInstance fake (Behaviour::closeWithoutReply);
        const auto outcome = request (fake.port(), 5000, parameter);
        EXPECT_FALSE (outcome.error.isEmpty());
    }
}

TEST (InstanceClient, LiveInstancesAreKeptAndTheAnnouncementsOfDeadOnesDeleted)
{
    TestFolder scratch;
    FakeInstance live (Behaviour::answer);
    const UnusedPort deadPort;

    const auto liveFile = writeAnnouncement (scratch.folder, makeAnnouncement ("11111111", live.port(), FakeInstance::token, "Mix"));
    const auto deadFile = writeAnnouncement (scratch.folder, makeAnnouncement ("22222222", deadPort.port(), FakeInstance::token));
    const auto foreignFile = writeAnnouncementText (scratch.folder, "notiz.json", "{\"protokoll\": 2}");

    const auto instances = bridge::findLiveInstances (scratch.folder);

    ASSERT_EQ (instances.size(), 1u);
    EXPECT_EQ (instances[0].id, "11111111");
    EXPECT_EQ (instances[0].trackName, "Mix");
    EXPECT_TRUE (liveFile.existsAsFile());
    EXPECT_FALSE (deadFile.exists());
    EXPECT_TRUE (foreignFile.existsAsFile());

    // The probe only connects: the live instance received no request line.
    ASSERT_TRUE (live.waitUntilServed (1)) << "the probe's connection never ended";
    EXPECT_EQ (live.connections(), 1);
    EXPECT_TRUE (live.requests().empty());

    // Looking for instances never creates the folder.
    const auto missing = scratch.folder.getChildFile ("fehlt");
    EXPECT_TRUE (bridge::findLiveInstances (missing).empty());
    EXPECT_FALSE (missing.exists());
}

TEST (InstanceClient, ASocketOfAnotherUserIsNeverSentTheTokenAndItsAnnouncementIsStale)
{
    TestFolder scratch;
    FakeInstance impostor (Behaviour::answer, FakeInstance::answering ("gefaelscht"));
    FakeInstance ours (Behaviour::answer, FakeInstance::answering ("echt"));
    const auto impostorPort = impostor.port();

    // A stand-in for the owner lookup: the impostor's port belongs to another user.
    const bridge::ListenerOwnerLookup ownerOf = [impostorPort] (int port)
    {
        return port == impostorPort ? bridge::ListenerOwner::foreign : bridge::ListenerOwner::ours;
    };

    const auto impostorFile = writeAnnouncement (scratch.folder, makeAnnouncement ("33333333", impostorPort, FakeInstance::token));
    const auto ourFile = writeAnnouncement (scratch.folder, makeAnnouncement ("44444444", ours.port(), FakeInstance::token));

    const auto instances = bridge::findLiveInstances (scratch.folder, bridge::liveProbeTimeoutMs, ownerOf);
    ASSERT_EQ (instances.size(), 1u);
    EXPECT_EQ (instances[0].id, "44444444");
    EXPECT_FALSE (impostorFile.exists()) << "a port taken by another user is a stale announcement";
    EXPECT_TRUE (ourFile.existsAsFile());

    juce::String error;
    bool connected = true;
    const auto result = bridge::sendRequest (impostorPort, FakeInstance::token, "analyse", juce::var (new juce::DynamicObject()),
                                             "Claude", 2000, error, &connected, ownerOf);
    EXPECT_TRUE (result.isVoid());
    EXPECT_FALSE (connected);
    EXPECT_EQ (error, "Instanz nicht erreichbar: Port " + juce::String (impostorPort) + " gehoert einem anderen Benutzer");
    // A line of our own, served after anything that came before it, shows by order that no other
    // line ever reached the impostor (the liveness probe only connects).
    {
        juce::StreamingSocket marker;
        ASSERT_TRUE (marker.connect ("127.0.0.1", impostorPort, 20000));
        ASSERT_EQ (marker.write ("markierung\n", 11), 11);
        ASSERT_TRUE (impostor.waitUntilReceived (1));
    }
    EXPECT_EQ (impostor.requests(), std::vector<std::string> { "markierung" }) << "neither the token nor the request reached the impostor";

    EXPECT_EQ (bridge::sendRequest (ours.port(), FakeInstance::token, "analyse", juce::var (new juce::DynamicObject()),
                                    "Claude", 2000, error, nullptr, ownerOf),
               juce::var ("echt"));
}

TEST (InstanceClient, ATokenGoesOnlyToAPortThisUserAloneIsConfirmedToListenOn)
{
    // Stand-ins for the owner lookup: what each answers, and whether a line may go out.
    using Owner = bridge::ListenerOwner;
    const juce::String foreignText = "Instanz nicht erreichbar: Port %1 gehoert einem anderen Benutzer";
    const juce::String goneText = "Instanz antwortet nicht (Port %1)";
    const struct
    {
        Owner owner;
        const char* expectedError; // with %1 for the port
    } cases[] = {
        { Owner::foreign, foreignText.toRawUTF8() },
        { Owner::oursAndForeign, foreignText.toRawUTF8() }, // another user's socket beside ours
        { Owner::none, goneText.toRawUTF8() },              // nobody confirmed: nothing to send to
    };

    for (const auto& c : cases)
    {
        FakeInstance listener (Behaviour::answer, FakeInstance::answering ("gefaelscht"));
        const auto owner = c.owner;
        juce::String error;
        bool connected = true;
        const auto result = bridge::sendRequest (listener.port(), FakeInstance::token, "analyse", juce::var (new juce::DynamicObject()),
                                                 "Claude", 2000, error, &connected, [owner] (int) { return owner; });

        EXPECT_TRUE (result.isVoid());
        EXPECT_FALSE (connected) << "refused before connecting";
        EXPECT_EQ (error, juce::String (c.expectedError).replace ("%1", juce::String (listener.port())));
        EXPECT_EQ (listener.connections(), 0) << "not even a connection, let alone the token";
    }

    // The port changes hands while the request is under way: the reply that came is not believed.
    FakeInstance taken (Behaviour::answer, FakeInstance::answering ("gefaelscht"));
    std::atomic<int> asked { 0 };
    juce::String error;
    const auto result = bridge::sendRequest (taken.port(), FakeInstance::token, "analyse", juce::var (new juce::DynamicObject()),
                                             "Claude", 2000, error, nullptr,
                                             [&asked] (int) { return asked++ == 0 ? Owner::ours : Owner::foreign; });
    EXPECT_TRUE (result.isVoid());
    EXPECT_EQ (error, foreignText.replace ("%1", juce::String (taken.port())));
    EXPECT_EQ (asked.load(), 2) << "asked before connecting and again once the line went out";
}

TEST (InstanceClient, AnAnnouncementIsDeletedOnlyWhenItsInstanceIsKnownToBeGone)
{
    using Owner = bridge::ListenerOwner;
    TestFolder scratch;
    FakeInstance shared (Behaviour::answer), impostor (Behaviour::answer);
    const UnusedPort deadPort, elsewherePort;

    const auto sharedFile = writeAnnouncement (scratch.folder, makeAnnouncement ("a0000001", shared.port(), FakeInstance::token));
    const auto goneFile = writeAnnouncement (scratch.folder, makeAnnouncement ("a0000002", deadPort.port(), FakeInstance::token));
    const auto impostorFile = writeAnnouncement (scratch.folder, makeAnnouncement ("a0000003", impostor.port(), FakeInstance::token));

    // An instance in another network namespace (a sandbox without network, say): its port cannot
    // be seen from here, which tells nothing about the instance.
    auto elsewhere = makeAnnouncement ("a0000004", elsewherePort.port(), FakeInstance::token);
    elsewhere.getDynamicObject()->setProperty ("netz", "net:[1]");
    const auto elsewhereFile = writeAnnouncement (scratch.folder, elsewhere);

    const int sharedPort = shared.port(), impostorPort = impostor.port();
    const bridge::ListenerOwnerLookup ownerOf = [=] (int port)
    {
        return port == sharedPort ? Owner::oursAndForeign : port == impostorPort ? Owner::foreign : Owner::none;
    };

    const auto instances = bridge::findLiveInstances (scratch.folder, bridge::liveProbeTimeoutMs, ownerOf);

    // Another user's socket beside ours: still our instance, found (each call is then refused).
    ASSERT_EQ (instances.size(), 1u);
    EXPECT_EQ (instances[0].id, "a0000001");
    EXPECT_TRUE (sharedFile.existsAsFile());
    EXPECT_TRUE (elsewhereFile.existsAsFile()) << "a port out of sight is no dead instance";
    EXPECT_FALSE (goneFile.exists()) << "nobody listens: gone";
    EXPECT_FALSE (impostorFile.exists()) << "only another user listens: ours is gone";
}

TEST (ListenerOwner, TheSocketTablesNameTheOwnerOfAListeningPort)
{
    // As /proc/net/tcp and tcp6 write them: port 0x1F90 = 8080, state 0A = listening.
    const std::string ipv4 =
        "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
        "   0: 0100007F:1F90 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 1 1 0 100 0 0 10 0\n"
        "   1: 00000000:1F91 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1001        0 2 1 0 100 0 0 10 0\n"
        "   2: 0100007F:1F92 0100007F:D431 01 00000000:00000000 00:00000000 00000000  1001        0 3 1 0 100 0 0 10 0\n"
        "   3: 0200007F:1F93 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1001        0 4 1 0 100 0 0 10 0\n"
        "   4: 0100007F:1F97 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 8 1 0 100 0 0 10 0\n";
    const std::string ipv6 =
        "  sl  local_address                         remote_address                        st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
        "   0: 00000000000000000000000000000000:1F94 00000000000000000000000000000000:0000 0A 00000000:00000000 00:00000000 00000000  1001        0 5 1 0\n"
        "   1: 0000000000000000FFFF00000100007F:1F95 00000000000000000000000000000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 6 1 0\n"
        "   2: 00000000000000000000000001000000:1F96 00000000000000000000000000000000:0000 0A 00000000:00000000 00:00000000 00000000  1001        0 7 1 0\n"
        "   3: 00000000000000000000000000000000:1F97 00000000000000000000000000000000:0000 0A 00000000:00000000 00:00000000 00000000  1001        0 9 1 0\n"
        "   4: 0000000000000000FFFF000000000000:1F98 00000000000000000000000000000000:0000 0A 00000000:00000000 00:00000000 00000000  1001        0 10 1 0\n";

    using Owner = bridge::ListenerOwner;
    const struct
    {
        int port;
        Owner expected;
    } cases[] = {
        { 8080, Owner::ours },           // 127.0.0.1, ours
        { 8081, Owner::foreign },        // 0.0.0.0 of another user: it takes our connection
        { 8082, Owner::none },           // only a connection, nobody listens
        { 8083, Owner::none },           // 127.0.0.2 never takes a connection to 127.0.0.1
        { 8084, Owner::foreign },        // :: of another user
        { 8085, Owner::ours },           // ::ffff:127.0.0.1, ours
        { 8086, Owner::none },           // ::1 is not 127.0.0.1
        { 8087, Owner::oursAndForeign }, // ours on 127.0.0.1 and another user's ::, IPv6 only or not (the table does not say)
        { 8088, Owner::foreign },        // ::ffff:0.0.0.0 takes connections to 127.0.0.1 too
        { 9999, Owner::none },
    };

    for (const auto& c : cases)
    {
        bridge::ListenersSeen seen;
        bridge::noteTableListeners (ipv4, c.port, 1000, seen);
        bridge::noteTableListeners (ipv6, c.port, 1000, seen);
        EXPECT_EQ (seen.owner(), c.expected) << c.port;
    }
}


namespace
{
    /** Listens on the port (0: one the system chooses) of the address (IPv4 or IPv6 text) and
        returns the port, or -1. `v6only` makes an IPv6 socket take no IPv4 connection. The
        socket stays open until `descriptor` (when given) is closed, or the process ends. */
    int listenOn (const char* address, int port = 0, bool v6only = false, int* descriptor = nullptr)
    {
        const bool v6 = std::strchr (address, ':') != nullptr;
        const auto fd = ::socket (v6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
        const int on = 1;

        if (fd >= 0 && v6only && ::setsockopt (fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof (on)) != 0)
        {
            ::close (fd);
            return -1;
        }
        sockaddr_storage storage {};
        auto* v4Address = reinterpret_cast<sockaddr_in*> (&storage);
        auto* v6Address = reinterpret_cast<sockaddr_in6*> (&storage);
        socklen_t length = v6 ? sizeof (sockaddr_in6) : sizeof (sockaddr_in);

        if (v6)
        {
            v6Address->sin6_family = AF_INET6;
            v6Address->sin6_port = htons ((uint16_t) port);
            ::inet_pton (AF_INET6, address, &v6Address->sin6_addr);
        }
        else
        {
            v4Address->sin_family = AF_INET;
            v4Address->sin_port = htons ((uint16_t) port);
            ::inet_pton (AF_INET, address, &v4Address->sin_addr);
        }

        if (fd < 0 || ::bind (fd, reinterpret_cast<sockaddr*> (&storage), length) != 0 || ::listen (fd, 1) != 0
            || ::getsockname (fd, reinterpret_cast<sockaddr*> (&storage), &length) != 0)
        {
            if (fd >= 0)
                ::close (fd);

            return -1;
        }

        if (descriptor != nullptr)
            *descriptor = fd;

        return (int) ntohs (v6 ? v6Address->sin6_port : v4Address->sin_port);
    }
} // namespace

TEST (ListenerOwner, TheRealLookupKnowsThisProcesssOwnListener)
{
    FakeInstance ours (Behaviour::answer);
   #if JUCE_LINUX
    EXPECT_EQ (bridge::lookUpListenerOwner (ours.port()), bridge::ListenerOwner::ours);
    EXPECT_EQ (bridge::lookUpListenerOwner (UnusedPort().port()), bridge::ListenerOwner::none) << "nobody listens there";

    // An IPv6-only socket takes no connection to 127.0.0.1. Only the kernel's own answer tells
    // (the tables in /proc do not), and it is asked wherever it answers.
    int descriptor = -1;

    if (const auto v6only = listenOn ("::", 0, true, &descriptor); v6only > 0)
    {
        EXPECT_EQ (bridge::lookUpListenerOwner (v6only), bridge::ListenerOwner::none);
        ::close (descriptor);
    }
   #else
    EXPECT_EQ (bridge::lookUpListenerOwner (ours.port()), bridge::ListenerOwner::unknown);
   #endif
}

TEST (ListenerOwner, TheRealLookupKnowsAnotherUsersListenerOnEveryAddressThatTakesTheConnection)
{
    // A child process listens as the user "nobody": only root can start one.
    const auto* nobody = ::getpwnam ("nobody");

    if (::geteuid() != 0 || nobody == nullptr)
        GTEST_SKIP() << "only root can listen as another user";

    // An instance of ours, beside which another user listens on the same port, IPv6 only: the
    // kernel allows it, and the socket takes no connection to 127.0.0.1.
    FakeInstance ours (Behaviour::answer, FakeInstance::answering ("echt"));
    TestFolder scratch;
    const auto ourFile = writeAnnouncement (scratch.folder, makeAnnouncement ("77777777", ours.port(), FakeInstance::token));

    using Owner = bridge::ListenerOwner;
    const struct
    {
        const char* address;
        bool v6only;
        int port;
        Owner expected;
    } cases[] = {
        { "127.0.0.1", false, 0, Owner::foreign },
        { "0.0.0.0", false, 0, Owner::foreign },
        { "::", false, 0, Owner::foreign },              // both families unless it is IPv6 only
        { "::ffff:127.0.0.1", false, 0, Owner::foreign },
        { "::ffff:0.0.0.0", false, 0, Owner::foreign },  // takes IPv4 connections to any address
        { "::", true, 0, Owner::none },                  // IPv6 only: only the kernel's answer tells
        { "::", true, ours.port(), Owner::ours },        // beside our instance
        { "::1", false, 0, Owner::none },                // never reached by a connection to 127.0.0.1
        { "127.0.0.2", false, 0, Owner::none },
    };
    constexpr int count = (int) std::size (cases);

    int ports[2], hold[2];
    ASSERT_EQ (::pipe (ports), 0);
    ASSERT_EQ (::pipe (hold), 0);
    const auto child = ::fork();

    if (child == 0)
    {
        if (::setgid (nobody->pw_gid) != 0 || ::setuid (nobody->pw_uid) != 0)
            ::_exit (1);

        for (const auto& c : cases)
        {
            const auto port = listenOn (c.address, c.port, c.v6only);

            if (::write (ports[1], &port, sizeof (port)) != (ssize_t) sizeof (port))
                ::_exit (1);
        }

        char ignored;
        ::close (hold[1]);
        [[maybe_unused]] const auto n = ::read (hold[0], &ignored, 1); // until the test is done
        ::_exit (0);
    }

    ::close (ports[1]);
    ::close (hold[0]);
    int listened[count];

    for (int i = 0; i < count; ++i)
    {
        listened[i] = -1;
        ASSERT_EQ (::read (ports[0], &listened[i], sizeof (int)), (ssize_t) sizeof (int));

        if (listened[i] < 0)
            continue; // this system has no such address (IPv6 switched off)

        EXPECT_EQ (bridge::lookUpListenerOwner (listened[i]), cases[i].expected) << cases[i].address << (cases[i].v6only ? " v6only" : "");
    }

    // Beside the other user's IPv6-only socket our instance stays found and is asked as ever.
    if (listened[6] > 0)
    {
        const auto instances = bridge::findLiveInstances (scratch.folder);
        ASSERT_EQ (instances.size(), 1u);
        EXPECT_TRUE (ourFile.existsAsFile());

        juce::String error;
        EXPECT_EQ (bridge::sendRequest (ours.port(), FakeInstance::token, "analyse", juce::var (new juce::DynamicObject()),
                                        "Claude", 5000, error),
                   juce::var ("echt")) << error;
    }

    // Another user's socket on ::ffff:0.0.0.0 is never connected to, so it hears no line.
    if (listened[4] > 0)
    {
        juce::String error;
        bool connected = true;
        bridge::sendRequest (listened[4], FakeInstance::token, "info", juce::var (new juce::DynamicObject()), "Terminal", 2000,
                             error, &connected);
        EXPECT_FALSE (connected);
        EXPECT_EQ (error, "Instanz nicht erreichbar: Port " + juce::String (listened[4]) + " gehoert einem anderen Benutzer");
    }

    ::close (ports[0]);
    ::close (hold[1]);
    ::waitpid (child, nullptr, 0);
}
