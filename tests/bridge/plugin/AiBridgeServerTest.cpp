#include "BridgeFixture.h"
#include "helpers/ForcedKillWatch.h"

#include "bridge/plugin/AnnouncementWriter.h"
#include "bridge/plugin/BridgeTexts.h"
#include "bridge/plugin/InstanceProtocol.h"
#include "bridge/plugin/LineFraming.h"
#include "json/BoundedJson.h"

#include <algorithm>
#include <dirent.h>
#include <memory>

namespace
{
    juce::var parseReply (const std::string& received)
    {
        return juce::JSON::parse (juce::String::fromUTF8 (received.data(), (int) received.size()));
    }

    int countOpenFileDescriptors()
    {
        int count = 0;

        if (auto* folder = ::opendir ("/proc/self/fd"))
        {
            while (auto* entry = ::readdir (folder))
                if (entry->d_name[0] != '.')
                    ++count;

            ::closedir (folder);
        }

        return count - 1; // the listing's own descriptor
    }

    /** Signals once the bridge's server thread has handed a request to the message thread. */
    std::shared_ptr<juce::WaitableEvent> watchHandOvers (AiBridge& bridge)
    {
        auto handedOver = std::make_shared<juce::WaitableEvent> (true);
        bridge.post = [handedOver, post = bridge.post] (std::function<void()> call)
        {
            post (std::move (call));
            handedOver->signal();
        };
        return handedOver;
    }

    /** Whether the server still holds every one of the connections open. */
    bool noneClosedByTheServer (const std::vector<std::unique_ptr<RawClient>>& clients)
    {
        return std::none_of (clients.begin(), clients.end(), [] (const auto& client) { return client->peerHasClosed(); });
    }
} // namespace

TEST_F (BridgeTest, AnswersEveryKindOfRequestLineWithOneLineOrNone)
{
    const auto token = switchOn();
    ASSERT_EQ (token.length(), 48);

    const auto denied = bridge::text (bridge::texts::accessDenied);
    const juce::String answered = "ok";
    const juce::String noReply = "keine Antwort";

    const struct
    {
        const char* name;
        std::string bytes;
        juce::String expected; // answered, noReply or the expected "fehler"
    } cases[] = {
        { "token missing", "{\"methode\": \"vorschlag\"}\n", denied },
        { "token empty", requestLine ("", "vorschlag"), denied },
        { "token in upper case", requestLine (token.toUpperCase(), "vorschlag"), denied },
        { "token correct", requestLine (token, "vorschlag"), answered },
        { "not JSON", "kein json\n", denied },
        { "deep nesting", std::string (100000, '[') + "\n", denied },
        { "oversize line without the token", std::string (bridge::maxLineBytes + 1, 'x'), denied },
        { "oversize line with the token", "{\"token\": \"" + token.toStdString() + "\", \"parameter\": \""
                                              + std::string (bridge::maxLineBytes, 'x'), noReply },
        { "token after the first 64 KiB", "{\"x\": \"" + std::string (70000, 'x') + "\", \"token\": \"" + token.toStdString()
                                              + "\", \"methode\": \"vorschlag\"}\n", denied },
        { "CR LF", request (token, "vorschlag") + "\r\n", answered },
        { "trailing data", requestLine (token, "vorschlag") + requestLine (token, "vorschlag") + "mehr", answered },
        { "blanks around", " \t " + request (token, "vorschlag") + "  \n", answered },
        { "unknown method", requestLine (token, "Info"), bridge::text (bridge::texts::unknownMethod) + "Info" },
        { "method missing", "{\"token\": \"" + token.toStdString() + "\"}\n", bridge::text (bridge::texts::unknownMethod) },
        { "infinite number", requestLine (token, "vorschlag", R"(, "parameter": {"vorschlag": 1e999})"),
          bridge::text (bridge::texts::invalidRequest) + "Ungültiges JSON bei Byte 113: Zahl nicht endlich (zu groß)" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto received = exchangeWhilePumping (c.bytes);
        ASSERT_TRUE (received.has_value()) << "the server kept the connection open";

        if (c.expected == noReply)
        {
            EXPECT_TRUE (received->empty());
            continue;
        }

        ASSERT_FALSE (received->empty());
        EXPECT_EQ (received->find ('\n'), received->size() - 1) << "exactly one line";

        const auto reply = parseReply (*received);

        if (c.expected == answered)
        {
            EXPECT_TRUE ((bool) reply["ok"]);
            EXPECT_TRUE (reply["ergebnis"]["vorschlaege"].isArray());
        }
        else
        {
            EXPECT_FALSE ((bool) reply["ok"]);
            EXPECT_EQ (reply["fehler"].toString(), c.expected);
        }
    }

    // Only the requests that passed the token check reached the dispatcher.
    EXPECT_EQ (aiBridge->requestCount.load(), 6);
}

TEST_F (BridgeTest, ClosesASilentConnectionAfterThreeSecondsWithABusyReply)
{
    switchOn();

    // Taken before connecting, so the server's three seconds cannot have begun earlier.
    const auto start = juce::Time::getMillisecondCounterHiRes();
    RawClient silent (aiBridge->port.load());
    ASSERT_TRUE (silent.isConnected());

    // The read's limit is only a watchdog (ten times the three seconds) for a server that never closes.
    const auto received = silent.readUntilClosed (30000);
    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;

    ASSERT_TRUE (received.has_value());
    EXPECT_EQ (*received, bridge::makeBusyReply().toStdString() + "\n");
    EXPECT_GT (elapsed, 2500.0);
}

TEST_F (BridgeTest, ARealRequestBehindIdleConnectionsIsStillAnswered)
{
    const auto token = switchOn();
    const auto targetPort = aiBridge->port.load();

    // Silent connections, and connections that stall in the middle of their line.
    std::vector<std::unique_ptr<RawClient>> idle;

    for (int i = 0; i < 8; ++i)
    {
        idle.push_back (std::make_unique<RawClient> (targetPort));

        if (i % 2 == 1)
            idle.back()->send ("{\"tok");
    }

    const auto received = exchangeWhilePumping (requestLine (token, "vorschlag"));

    ASSERT_TRUE (received.has_value());
    EXPECT_TRUE ((bool) parseReply (*received)["ok"]);

    // Shown by order, not by time: a server held by the idle connections would answer only after
    // their three seconds had run out and it had closed them.
    EXPECT_TRUE (noneClosedByTheServer (idle)) << "answered while every idle connection still waited";
}

TEST_F (BridgeTest, AProbeThatClosesAtOnceGetsNoReplyAndIsNotCounted)
{
    switchOn();
    EXPECT_TRUE (bridge::portAcceptsConnection (aiBridge->port.load(), 150));

    // A silent connection opened before the probe: its three seconds for a line run out no later
    // than the probe's would, so the probe closing while it is still open shows that the probe
    // did not wait for its time-out.
    RawClient silent (aiBridge->port.load());
    RawClient probe (aiBridge->port.load());
    probe.finishSending();

    EXPECT_EQ (probe.readUntilClosed (30000), std::optional<std::string> ("")); // watchdog only
    EXPECT_FALSE (silent.peerHasClosed()) << "the probe was closed at once, not after the line time-out";
    EXPECT_EQ (aiBridge->requestCount.load(), 0);
}

TEST_F (BridgeTest, KeepsAnsweringAfterResetsAndLeaksNoFileDescriptors)
{
    const auto token = switchOn();
    const auto targetPort = aiBridge->port.load();
    const auto line = requestLine (token, "vorschlag");

    // Clients that send a line and then reset the connection: the reply goes to a peer that has
    // gone, which must neither kill the process nor wedge the server.
    ASSERT_TRUE (runClientWhilePumping ([&]
    {
        for (int i = 0; i < 1000; ++i)
        {
            RawClient client (targetPort);
            client.send (i % 2 == 0 ? line : requestLine ("falsch", "vorschlag"));
            client.reset();
        }
    }));

    const auto afterResets = exchangeWhilePumping (line);
    ASSERT_TRUE (afterResets.has_value());
    EXPECT_TRUE ((bool) parseReply (*afterResets)["ok"]);

    const auto descriptorsBefore = countOpenFileDescriptors();
    int failures = 0;

    ASSERT_TRUE (runClientWhilePumping ([&]
    {
        for (int i = 0; i < 10000; ++i)
        {
            const auto received = exchangeLine (targetPort, line);

            if (! received || ! (bool) parseReply (*received)["ok"])
                ++failures;
        }
    }, 300000)); // watchdog: about fifteen times the normal run

    EXPECT_EQ (failures, 0);

    // The server closes its side right after the last reply; the limit is a watchdog.
    pumpMessagesUntil ([&] { return countOpenFileDescriptors() <= descriptorsBefore; }, 20000);
    EXPECT_EQ (countOpenFileDescriptors(), descriptorsBefore);
}

TEST_F (BridgeTest, SwitchingOffWhileARequestWaitsAnswersThatThePluginDoesNotRespond)
{
    const auto token = switchOn();
    const auto targetPort = aiBridge->port.load();

    // The message thread is busy (not pumped) while the request waits, then switches off.
    const auto handedOver = watchHandOvers (*aiBridge);
    std::optional<std::string> received;
    std::thread client ([&] { received = exchangeLine (targetPort, requestLine (token, "vorschlag")); });
    EXPECT_TRUE (handedOver->wait (20000)) << "the request never reached the message thread"; // watchdog
    aiBridge->setEnabled (false);
    client.join();

    ASSERT_TRUE (received.has_value());
    EXPECT_EQ (parseReply (*received)["fehler"].toString(), bridge::text (bridge::texts::noAnswer));

    // The queued call still runs later; its result is dropped.
    pumpMessagesUntil ([&] { return aiBridge->requestCount.load() == 1; }, 20000); // watchdog
    EXPECT_EQ (aiBridge->requestCount.load(), 1);
}

TEST_F (BridgeTest, DestroyingTheBridgeWhileARequestWaitsLeavesTheLateCallHarmless)
{
    const auto token = switchOn();
    const auto targetPort = aiBridge->port.load();
    const auto file = findAnnouncement (aiBridge->instanceId)->file;

    const auto handedOver = watchHandOvers (*aiBridge);
    std::optional<std::string> received;
    std::thread client ([&] { received = exchangeLine (targetPort, requestLine (token, "messung_zuruecksetzen")); });
    EXPECT_TRUE (handedOver->wait (20000)) << "the request never reached the message thread"; // watchdog
    aiBridge.reset();
    client.join();

    ASSERT_TRUE (received.has_value());
    EXPECT_EQ (parseReply (*received)["fehler"].toString(), bridge::text (bridge::texts::noAnswer));
    EXPECT_FALSE (file.exists());

    // The late call was posted before now, so it has run once the messages posted so far have.
    ASSERT_TRUE (pumpMessagesPostedSoFar());
    EXPECT_FALSE (processor.resetLoudnessRequest.load()) << "no handler runs for a destroyed bridge";
}

namespace
{
    /** The heaviest request the request limits let through: 19 objects of 1000 distinct,
        long member names each (every name becomes a pooled identifier), close to 4 MiB. */
    std::string heaviestParameter()
    {
        std::string parameter = "[";

        for (int object = 0; object < 19; ++object)
        {
            parameter += object > 0 ? ",{" : "{";

            for (int member = 0; member < 1000; ++member)
                parameter += (member > 0 ? ",\"" : "\"") + std::to_string (object) + "_" + std::to_string (member)
                           + std::string (190, 'x') + "\":0";

            parameter += "}";
        }

        return parameter + "]";
    }

    std::string manyKeysLine (int keys)
    {
        std::string line = "{";

        for (int i = 0; i < keys; ++i)
            line += (i > 0 ? ",\"" : "\"") + std::to_string (i) + "\":0";

        return line + "}\n";
    }
} // namespace

TEST_F (BridgeTest, AHugeObjectWithoutTheTokenIsRefusedBeforeItEnds)
{
    switchOn();
    const auto line = manyKeysLine (320000);
    ASSERT_LT (line.size(), bridge::maxLineBytes);

    // All but the end of the line: the refusal can only come from its first bytes, not from
    // reading the whole object (the server would otherwise wait for the rest until its line
    // time-out and close without a reply).
    RawClient client (aiBridge->port.load());
    client.send (line.substr (0, line.size() - 100));
    const auto received = client.readUntilClosed (30000); // watchdog only

    ASSERT_TRUE (received.has_value());
    EXPECT_EQ (parseReply (*received)["fehler"].toString(), bridge::text (bridge::texts::accessDenied));
}

TEST_F (BridgeTest, SwitchingOffDuringTheLargestRequestsEndsTheServerThreadWithoutKillingIt)
{
    const auto heavy = heaviestParameter();
    const auto withoutToken = manyKeysLine (320000);

    // The heavy line fits the limits and is accepted: the server thread checks it in one go.
    const auto token = switchOn();
    const auto heavyLine = request (token, "vorschlag", ", \"parameter\": " + juce::String (heavy));
    ASSERT_LT (heavyLine.size(), bridge::maxLineBytes);
    EXPECT_TRUE (bridge::interpretRequestLine (heavyLine, token).accepted);
    aiBridge->setEnabled (false);
    const testing_support::ForcedKillWatch kills;

    for (const auto delayMs : { 0, 5, 20, 40, 80 })
    {
        for (const bool authorised : { true, false })
        {
            SCOPED_TRACE (juce::String (authorised ? "with" : "without") + " token, switched off after " + juce::String (delayMs) + " ms");
            const auto currentToken = switchOn();
            const auto line = authorised ? request (currentToken, "vorschlag", ", \"parameter\": " + juce::String (heavy)) + "\n"
                                         : withoutToken;
            const auto targetPort = aiBridge->port.load();

            std::thread client ([&] { exchangeLine (targetPort, line); });
            juce::Thread::sleep (delayMs); // a pause to vary where the switch-off lands; nothing waits on it

            // The server thread sees the stop between two slices or request checks and ends on its
            // own; killed instead, it would take the host down.
            aiBridge->setEnabled (false);
            client.join();

            EXPECT_FALSE (aiBridge->isThreadRunning());
            EXPECT_EQ (kills.kills(), 0);
        }
    }
}

TEST_F (BridgeTest, ARequestWithTheTokenIsAnsweredQuicklyBehindSilentAndDrippingConnections)
{
    const auto token = switchOn();
    const auto targetPort = aiBridge->port.load();

    std::vector<std::unique_ptr<RawClient>> silent;

    for (int i = 0; i < 40; ++i)
        silent.push_back (std::make_unique<RawClient> (targetPort));

    std::vector<std::unique_ptr<RawClient>> dripping;

    for (int i = 0; i < 8; ++i)
        dripping.push_back (std::make_unique<RawClient> (targetPort));

    std::atomic<bool> stopDripping { false };
    juce::WaitableEvent firstDropsSent;
    std::thread dripper ([&]
    {
        for (int round = 0; round < 20 && ! stopDripping.load(); ++round)
        {
            for (auto& client : dripping)
                client->send ("{");

            firstDropsSent.signal();

            for (int wait = 0; wait < 8 && ! stopDripping.load(); ++wait)
                juce::Thread::sleep (50); // the drip's pace; nothing waits on it
        }
    });

    EXPECT_TRUE (firstDropsSent.wait (20000)); // watchdog

    for (int attempt = 0; attempt < 3; ++attempt)
    {
        const auto received = exchangeWhilePumping (requestLine (token, "vorschlag"));

        ASSERT_TRUE (received.has_value());
        EXPECT_TRUE ((bool) parseReply (*received)["ok"]);

        // Shown by order: a server held by the others would answer only after their line
        // time-out had closed them.
        EXPECT_TRUE (noneClosedByTheServer (silent)) << "attempt " << attempt;
    }

    stopDripping = true;
    dripper.join();
}

TEST_F (BridgeTest, RepliesAreStrictJsonWithoutObjectAddresses)
{
    const auto token = switchOn();

    const struct
    {
        const char* name;
        std::string line;
        const char* fehler;
    } cases[] = {
        { "bell in the method", requestLine (token, "a\\u0007b"), "Unbekannte Methode: a\x07" "b" },
        { "object as method", "{\"token\": \"" + token.toStdString() + "\", \"methode\": {\"x\": [1, \"\\u0007\"]}}\n",
          R"(Unbekannte Methode: {"x": [1, "\u0007"]})" },
        { "array as method", "{\"token\": \"" + token.toStdString() + "\", \"methode\": [true]}\n",
          "Unbekannte Methode: [true]" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto received = exchangeWhilePumping (c.line);
        ASSERT_TRUE (received.has_value());

        EXPECT_EQ (received->find ("\\a"), std::string::npos) << *received;
        EXPECT_EQ (received->find ("0x"), std::string::npos) << *received;

        const auto strict = bridge::readBoundedJson (received->data(), received->size());
        ASSERT_TRUE (strict.ok()) << strict.error << ": " << *received;
        EXPECT_EQ (strict.value["fehler"].toString(), juce::String::fromUTF8 (c.fehler));
    }

    // A client name that is an object reaches the log and status line as its JSON text.
    exchangeWhilePumping (requestLine (token, "messung_zuruecksetzen", R"(, "client": {"name": "KI"})"));
    EXPECT_EQ (aiBridge->lastClient, R"({"name": "KI"})");
    EXPECT_FALSE (aiBridge->log.joinIntoString ("\n").contains ("0x"));
}
