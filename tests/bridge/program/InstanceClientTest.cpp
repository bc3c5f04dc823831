#include "bridge/program/InstanceClient.h"

#include "bridge/program/AnnouncementFiles.h"
#include "bridge/program/FakeInstance.h"
#include "bridge/program/TestFolder.h"

#include <gtest/gtest.h>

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
                     const juce::String& token = FakeInstance::token)
    {
        Outcome outcome;
        const auto start = juce::Time::getMillisecondCounter();
        outcome.result = bridge::sendRequest (port, token, "analyse", parameter, "Claude", timeoutMs, outcome.error);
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
        { "{\"ok\": true, \"ergebnis\": 1}", "", "Keine Antwort (Zeitueberschreitung)" }, // closed before the newline
        { "", "", "Keine Antwort (Zeitueberschreitung)" },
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

TEST (InstanceClient, ASilentInstanceRunsIntoTheTimeOutAndAMissingOneFailsToConnect)
{
    {
        FakeInstance fake (Behaviour::hang);
        const auto outcome = request (fake.port(), 250);
        EXPECT_EQ (outcome.error, "Keine Antwort (Zeitueberschreitung)");
        EXPECT_GE (outcome.elapsedMs, 240u);
        EXPECT_LT (outcome.elapsedMs, 2000u);
        EXPECT_EQ (fake.requests().size(), 1u);
    }
    {
        FakeInstance fake (Behaviour::closeWithoutReply);
        EXPECT_EQ (request (fake.port(), 2000).error, "Keine Antwort (Zeitueberschreitung)");
    }

    const auto port = FakeInstance::unusedPort();
    EXPECT_EQ (request (port, 2000).error, "Instanz antwortet nicht (Port " + juce::String (port) + ")");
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
        // An instance that never reads: the send buffers fill and the time-out ends the wait.
        FakeInstance fake (Behaviour::neverRead);
        const auto outcome = request (fake.port(), 300, parameter);
        EXPECT_EQ (outcome.error, "Senden fehlgeschlagen");
        EXPECT_LT (outcome.elapsedMs, 3000u);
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
    const auto deadPort = FakeInstance::unusedPort();

    const auto liveFile = writeAnnouncement (scratch.folder, makeAnnouncement ("11111111", live.port(), FakeInstance::token, "Mix"));
    const auto deadFile = writeAnnouncement (scratch.folder, makeAnnouncement ("22222222", deadPort, FakeInstance::token));
    const auto foreignFile = writeAnnouncementText (scratch.folder, "notiz.json", "{\"protokoll\": 2}");

    const auto instances = bridge::findLiveInstances (scratch.folder);

    ASSERT_EQ (instances.size(), 1u);
    EXPECT_EQ (instances[0].id, "11111111");
    EXPECT_EQ (instances[0].trackName, "Mix");
    EXPECT_TRUE (liveFile.existsAsFile());
    EXPECT_FALSE (deadFile.exists());
    EXPECT_TRUE (foreignFile.existsAsFile());

    // The probe only connects: the live instance received no request line.
    juce::Thread::sleep (50);
    EXPECT_EQ (live.connections(), 1);
    EXPECT_TRUE (live.requests().empty());

    // Looking for instances never creates the folder.
    const auto missing = scratch.folder.getChildFile ("fehlt");
    EXPECT_TRUE (bridge::findLiveInstances (missing).empty());
    EXPECT_FALSE (missing.exists());
}
