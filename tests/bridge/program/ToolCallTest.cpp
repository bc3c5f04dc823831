/*
 * Tests that bridge::McpServer::callTool routes each tool to an instance and turns what comes back
 * into a tool result. Each test checks the result's first text item and isError flag, then reads
 * the raw request lines each FakeInstance recorded. Instances come from server.listInstances:
 * either a fixed list set by serveOnly, or findLiveInstances reading announcement files in a
 * TestFolder. Forwarding tools choose one instance by "instanz" and send the remaining arguments
 * as "parameter". The "instanzen" tool and describeAnnouncements instead ask every instance for
 * its info at once, bounded by one time-out.
 */
#include "bridge/plugin/InstanceProtocol.h"
#include "bridge/program/InstanceClient.h"
#include "bridge/program/McpServer.h"
#include "bridge/program/StdioProgram.h"
#include "json/BoundedJson.h"

#include "bridge/program/AnnouncementFiles.h"
#include "bridge/program/FakeInstance.h"
#include "bridge/program/TestFolder.h"

#include <gtest/gtest.h>

namespace
{
    using Behaviour = FakeInstance::Behaviour;

    // Lets a test write the tool request as JSON text; juce::JSON::parse yields a void var on
    // malformed text, so a typo reaches callTool as an empty request rather than failing here.
    juce::var call (bridge::McpServer& server, const char* paramsJson)
    {
        return server.callTool (juce::JSON::parse (paramsJson));
    }

    // Reads content[0].text; on a result without content the chained var lookups give void, so
    // this returns an empty string instead of throwing.
    juce::String textOf (const juce::var& toolResult)
    {
        return toolResult["content"][0]["text"].toString();
    }

    // A result without an "isError" property converts to false, so success results need not carry
    // the flag.
    bool isError (const juce::var& toolResult)
    {
        return static_cast<bool> (toolResult["isError"]);
    }

    // The lambda captures its own copy of the list, so no announcement folder is read and every
    // call in the test sees the same instances.
    void serveOnly (bridge::McpServer& server, std::vector<bridge::Instance> instances)
    {
        server.listInstances = [instances] { return instances; };
    }

    // The sample "info" an instance returns.
    juce::var infoOf (const char* id)
    {
        // The "instanz" field carries the given id so the listing tests can tell the entries apart
        // and check their order.
        return juce::JSON::parse (juce::String (R"({"plugin": "Glanzwerk", "version": "1.0.1", "instanz": ")") + id + R"("})");
    }
} // namespace

TEST (ToolCall, EachToolForwardsToItsInstanceMethodWithTheArgumentsButNotTheChoiceOfInstance)
{
    // Every request gets this same answer, so each loop pass below can compare against one
    // expected text.
    FakeInstance fake (Behaviour::answer, FakeInstance::answering (juce::JSON::parse (R"({"status": "ok", "werte": [1.5, 2]})")));
    bridge::McpServer server;
    serveOnly (server, { fake.instance ("aaaa0001", "Mix") });
    // The clientInfo name given here is what every later request carries as "client".
    server.initialize (juce::JSON::parse (R"({"clientInfo": {"name": "Claude Desktop"}})"));

    // Pairs each tool name with the instance method it must call; most are identical, but
    // einstellungen_lesen, einstellungen_aendern and vorschlag_status map to other names.
    const struct
    {
        const char* tool;
        const char* methode;
    } tools[] = {
        { "analyse", "analyse" },
        { "einstellungen_lesen", "einstellungen" },
        { "einstellungen_aendern", "aendern" },
        { "vorschlag_status", "vorschlag" },
        { "assistent_starten", "assistent_starten" },
        { "assistent_status", "assistent_status" },
        { "schnappschuss_speichern", "schnappschuss_speichern" },
        { "schnappschuss_laden", "schnappschuss_laden" },
        { "referenz_laden", "referenz_laden" },
        { "messung_zuruecksetzen", "messung_zuruecksetzen" },
    };

    for (const auto& t : tools)
    {
        // Each pass adds exactly one request to the fake, so requests().back() below is the one
        // this tool sent.
        const auto result = server.callTool (juce::JSON::parse (juce::String (R"({"name": ")") + t.tool + R"(", "arguments": {}})"));
        EXPECT_FALSE (isError (result)) << t.tool << ": " << textOf (result);
        // toString with allOnOneLine false is JUCE's multi-line layout, so the instance's answer
        // must be re-serialised that way rather than passed through as received.
        EXPECT_EQ (textOf (result), juce::JSON::toString (juce::JSON::parse (R"({"status": "ok", "werte": [1.5, 2]})"), false));
        EXPECT_TRUE (textOf (result).contains ("\n")); // laid out over several lines for the reader

        const auto sent = juce::JSON::parse (juce::String (fake.requests().back()));
        EXPECT_EQ (sent["methode"].toString(), t.methode);
        EXPECT_EQ (sent["client"].toString(), "Claude Desktop");
        EXPECT_EQ (juce::JSON::toString (sent["parameter"], true), "{}");
    }

    // "instanz" only selects the instance (here by track name "Mix"); it must not appear in the
    // forwarded parameters.
    call (server, R"({"name": "einstellungen_aendern", "arguments": {"begruendung": "mehr Luft", "instanz": "Mix",
                      "aenderungen": [{"id": "eq_b2_gain", "wert": 1.5}], "reihenfolge": ["eq", "dyn"]}})");
    const auto sent = juce::JSON::parse (juce::String (fake.requests().back()));
    // Compared as exact text, so the remaining keys must keep their order and their values must be
    // unchanged.
    EXPECT_EQ (juce::JSON::toString (sent["parameter"], true),
               R"({"begruendung": "mehr Luft", "aenderungen": [{"id": "eq_b2_gain", "wert": 1.5}], "reihenfolge": ["eq", "dyn"]})");

    // Arguments that are no object forward an empty object.
    call (server, R"({"name": "analyse", "arguments": "egal"})");
    EXPECT_EQ (juce::JSON::toString (juce::JSON::parse (juce::String (fake.requests().back()))["parameter"], true), "{}");
}

TEST (ToolCall, SeveralInstancesAreToldApartByIdOrTrackName)
{
    FakeInstance masterBus (Behaviour::answer, FakeInstance::answering ("bus"));
    FakeInstance vocalMaster (Behaviour::answer, FakeInstance::answering ("vocal"));
    bridge::McpServer server;
    serveOnly (server, { masterBus.instance ("aaaa0001", "Master Bus"), vocalMaster.instance ("bbbb0002", "Vocal Master") });

    // "master" matches both "Master Bus" and "Vocal Master", so matching ignores case and accepts
    // a part of the track name; the error lists every instance, in the order listInstances gave
    // them.
    const auto ambiguous = call (server, R"({"name": "analyse", "arguments": {"instanz": "master"}})");
    EXPECT_TRUE (isError (ambiguous));
    EXPECT_EQ (textOf (ambiguous), juce::String::fromUTF8 ("Mehrere Instanzen laufen, bitte 'instanz' angeben. Vorhanden: "
                                                           "Spur »Master Bus«, Instanz aaaa0001; Spur »Vocal Master«, Instanz bbbb0002"));

    // An exact id selects one instance even though another track name exists; only the chosen fake
    // receives a request.
    const auto byId = call (server, R"({"name": "analyse", "arguments": {"instanz": "bbbb0002"}})");
    EXPECT_EQ (textOf (byId), "\"vocal\"");
    EXPECT_EQ (vocalMaster.requests().size(), 1u);
    EXPECT_TRUE (masterBus.requests().empty());

    // A value matching no id or track gives an error, and no fake is contacted.
    const auto none = call (server, R"({"name": "analyse", "arguments": {"instanz": "Drums"}})");
    EXPECT_TRUE (isError (none));
    EXPECT_TRUE (textOf (none).startsWith ("Keine Instanz passt zu 'Drums'. Vorhanden: ")) << textOf (none);
}

TEST (ToolCall, FailuresOfTheInstanceBecomeToolErrorsNamingIt)
{
    const auto blocked = juce::String::fromUTF8 ("Plugin antwortet nicht (Oberfläche blockiert?)");
    // This instance answers with ok false and a "fehler" text; the tool error must repeat that
    // text after the track-and-id prefix.
    FakeInstance refusing (Behaviour::answer, [blocked] (const std::string&)
                           { return "{\"ok\": false, \"fehler\": \"" + blocked.toStdString() + "\"}\n"; });
    FakeInstance silent (Behaviour::hang);
    // No instance listens on this port, so connecting fails and the error names the port.
    const UnusedPort gonePort;
    bridge::Instance gone;
    gone.id = "cccc0003";
    gone.token = FakeInstance::token;
    gone.port = gonePort.port();

    // Only the silent instance needs its time-out to end the call; for the others it is a watchdog.
    const struct
    {
        bridge::Instance instance;
        int timeoutMs;
        juce::String expectedText;
    } cases[] = {
        { refusing.instance ("aaaa0001", "Mix"), 60000, juce::String::fromUTF8 ("Glanzwerk (Spur »Mix«, Instanz aaaa0001): ") + blocked },
        { silent.instance ("bbbb0002"), 300, "Glanzwerk (Instanz bbbb0002): Keine Antwort (Zeitueberschreitung)" },
        { gone, 60000, "Glanzwerk (Instanz cccc0003): Instanz antwortet nicht (Port " + juce::String (gonePort.port()) + ")" },
    };

    // A fresh server per case keeps each case's timeoutMs and instance list apart.
    for (const auto& c : cases)
    {
        bridge::McpServer server;
        // With 300 ms the hanging instance ends the call quickly; the 60000 ms cases would only
        // hit it if the server failed to return.
        server.timeoutMs = c.timeoutMs;
        serveOnly (server, { c.instance });

        // No arguments at all: with a single instance no "instanz" is needed to choose it.
        const auto result = call (server, R"({"name": "assistent_status"})");
        EXPECT_TRUE (isError (result));
        EXPECT_EQ (textOf (result), c.expectedText);
    }
}

TEST (ToolCall, InstancesToolGathersTheInfoOfEveryInstanceThatAnswers)
{
    FakeInstance first (Behaviour::answer, FakeInstance::answering (infoOf ("aaaa0001")));
    // This fake accepts the connection and closes it without a reply, so it counts as reachable
    // but failing its info.
    FakeInstance broken (Behaviour::closeWithoutReply);
    FakeInstance second (Behaviour::answer, FakeInstance::answering (infoOf ("cccc0003")));
    bridge::McpServer server;
    serveOnly (server, { first.instance ("aaaa0001"), broken.instance ("bbbb0002"), second.instance ("cccc0003") });

    // "instanzen" ignores the "instanz" argument and asks every listed instance.
    const auto result = call (server, R"({"name": "instanzen", "arguments": {"instanz": "egal"}})");

    EXPECT_FALSE (isError (result));
    const auto infos = juce::JSON::parse (textOf (result));
    ASSERT_TRUE (infos.isArray()) << textOf (result);
    // All three entries appear in listInstances order, the broken one included, and the tool is
    // not an error because some instances answered.
    ASSERT_EQ (infos.size(), 3);
    EXPECT_EQ (infos[0]["instanz"].toString(), "aaaa0001");
    EXPECT_EQ (infos[2]["instanz"].toString(), "cccc0003");
    EXPECT_TRUE (textOf (result).contains ("\n"));

    // The instance that took the connection but gave no info is named with what failed.
    EXPECT_EQ (infos[1]["instanz"].toString(), "bbbb0002");
    EXPECT_TRUE (infos[1]["fehler"].toString().startsWith ("erreichbar, aber info scheiterte: ")) << textOf (result);

    // "KI" is the client name sent here, where initialize was never called.
    const auto asked = juce::JSON::parse (juce::String (first.requests().at (0)));
    EXPECT_EQ (asked["methode"].toString(), "info");
    EXPECT_EQ (asked["client"].toString(), "KI");
}

TEST (ToolCall, InstancesToolSaysSoWhenTheOnlyLiveInstanceFailsItsInfo)
{
    const struct
    {
        Behaviour behaviour;
        const char* failure;
    } cases[] = {
        { Behaviour::closeWithoutReply, "Instanz hat die Verbindung ohne Antwort geschlossen" },
        { Behaviour::hang, "Keine Antwort (Zeitueberschreitung)" },
        { Behaviour::answer, "Plugin antwortet nicht" },
    };

    for (const auto& c : cases)
    {
        // The reply function only matters where the fake answers; there it reports ok false with a
        // "fehler" text.
        FakeInstance instance (c.behaviour, [] (const std::string&)
        {
            return std::string ("{\"ok\": false, \"fehler\": \"Plugin antwortet nicht (Oberfl\u00e4che blockiert?)\"}\n");
        });
        bridge::McpServer server;
        serveOnly (server, { instance.instance ("aaaa0001") });

        const auto result = call (server, R"({"name": "instanzen", "arguments": {}})");

        // With the only instance failing, the result is an error, yet its text is still the JSON
        // array of entries.
        EXPECT_TRUE (isError (result)) << textOf (result);
        const auto entries = juce::JSON::parse (textOf (result));
        ASSERT_EQ (entries.size(), 1) << textOf (result);
        EXPECT_EQ (entries[0]["instanz"].toString(), "aaaa0001");
        EXPECT_TRUE (entries[0]["fehler"].toString().startsWith ("erreichbar, aber info scheiterte: ")) << textOf (result);
        EXPECT_TRUE (entries[0]["fehler"].toString().contains (juce::String::fromUTF8 (c.failure))) << textOf (result);
    }
}

TEST (ToolCall, TheAnnouncementOfAnInstanceThatStoppedListeningDisappearsAtTheNextCall)
{
    TestFolder scratch;
    FakeInstance live (Behaviour::answer, FakeInstance::answering ("da"));
    const UnusedPort deadPort;
    // Both announcements use the same token; only the port decides which one is live.
    writeAnnouncement (scratch.folder, makeAnnouncement ("aaaa0001", live.port(), FakeInstance::token, "Mix"));
    const auto dead = writeAnnouncement (scratch.folder, makeAnnouncement ("bbbb0002", deadPort.port(), FakeInstance::token, "Mix alt"));

    bridge::McpServer server;
    const auto folder = scratch.folder;
    // Reads the folder on every call, so the dead announcement can be removed between writing and
    // asserting.
    server.listInstances = [folder] { return bridge::findLiveInstances (folder); };

    // Both announce a track containing "Mix", yet only the live one remains to be chosen.
    const auto result = call (server, R"({"name": "analyse", "arguments": {"instanz": "mix"}})");
    // "mix" would match both "Mix" and "Mix alt"; a unique answer shows the dead instance was
    // dropped before matching.
    EXPECT_EQ (textOf (result), "\"da\"");
    EXPECT_FALSE (dead.exists());
}

TEST (ToolCall, TerminalListingReportsEachAnnouncedInstanceAndDeletesNothing)
{
    TestFolder scratch;
    FakeInstance live (Behaviour::answer, FakeInstance::answering (infoOf ("aaaa0001")));
    FakeInstance hung (Behaviour::hang);
    const auto liveFile = writeAnnouncement (scratch.folder, makeAnnouncement ("aaaa0001", live.port(), FakeInstance::token,
                                                                               juce::String::fromUTF8 ("Gesang – Lead")));
    const auto hungFile = writeAnnouncement (scratch.folder, makeAnnouncement ("bbbb0002", hung.port(), FakeInstance::token));

    // The time-out ends the hung instance's request; the live one answers far within it.
    const auto start = juce::Time::getMillisecondCounter();
    // Each instance gets at most 2000 ms for its info; describeAnnouncements only reports and, as
    // checked below, leaves files in place.
    const auto listing = bridge::describeAnnouncements (scratch.folder, 2000);
    const auto elapsed = juce::Time::getMillisecondCounter() - start;

    juce::StringArray lines;
    lines.addLines (listing);
    // The listing ends in a newline, so removing empty strings leaves exactly the header and one
    // line per announcement.
    lines.removeEmptyStrings();

    ASSERT_EQ (lines.size(), 3) << listing;
    EXPECT_EQ (lines[0], "Bruecken-Ordner: " + scratch.folder.getFullPathName());
    EXPECT_TRUE (lines.contains ("  aaaa0001  Port " + juce::String (live.port()) + juce::String::fromUTF8 ("  Spur 'Gesang – Lead'  erreichbar")));
    EXPECT_TRUE (lines.contains ("  bbbb0002  Port " + juce::String (hung.port()) + "  erreichbar, aber info scheiterte: Keine Antwort (Zeitueberschreitung)"));
    EXPECT_GE (elapsed, 1990u); // a lower bound only: the hung instance was given its whole time-out
    EXPECT_TRUE (liveFile.existsAsFile());
    EXPECT_TRUE (hungFile.existsAsFile());

    const auto asked = juce::JSON::parse (juce::String (live.requests().at (0)));
    EXPECT_EQ (asked["client"].toString(), "Terminal");
    EXPECT_EQ (juce::JSON::toString (asked["parameter"], true), "{}");

    TestFolder empty;
    // Without a time-out argument and with no announcements, the listing is the header plus a hint
    // line, each ending in a newline.
    EXPECT_EQ (bridge::describeAnnouncements (empty.folder),
               "Bruecken-Ordner: " + empty.folder.getFullPathName() + "\n  keine Instanz angemeldet (im Plugin KI-Bruecke einschalten)\n");
}

TEST (ToolCall, ALongReasonIsCutToWhatTheInstanceKeepsSoTheRequestStillFitsItsLine)
{
    FakeInstance fake (Behaviour::answer, FakeInstance::answering ("ok"));
    bridge::McpServer server;
    serveOnly (server, { fake.instance ("aaaa0001") });

    // Each of these characters leaves as a twelve-byte escape: two million of them would make a
    // line of 24 MiB, which no instance reads.
    const auto reason = juce::String::repeatedString (juce::String::fromUTF8 ("\xf0\x9f\x8e\xb5"), 2000000);
    // Built as a DynamicObject rather than as JSON text, so the two-million-character reason need
    // not be parsed first.
    auto arguments = juce::var (new juce::DynamicObject());
    arguments.getDynamicObject()->setProperty ("begruendung", reason);
    arguments.getDynamicObject()->setProperty ("aenderungen", juce::Array<juce::var>());
    auto params = juce::var (new juce::DynamicObject());
    params.getDynamicObject()->setProperty ("name", "einstellungen_aendern");
    params.getDynamicObject()->setProperty ("arguments", arguments);

    const auto result = server.callTool (params);
    EXPECT_FALSE (isError (result)) << textOf (result);
    ASSERT_EQ (fake.requests().size(), 1u);

    // readBoundedJson reads back the request line the fake received, the way an instance would.
    const auto sent = bridge::readBoundedJson (fake.requests()[0].data(), fake.requests()[0].size()).value;
    // Only the first maxReasonLength characters of the reason are kept; the other arguments still
    // arrive intact.
    EXPECT_EQ (sent["parameter"]["begruendung"].toString(), reason.substring (0, bridge::maxReasonLength));
    EXPECT_TRUE (sent["parameter"]["aenderungen"].isArray());
}

TEST (ToolCall, ManyInstancesThatNeverAnswerAreAskedAtOnceWithinTheCallsTime)
{
    // Asked one after another, 45 silent instances would take 45 times the info time-out (68 s),
    // past what an MCP client waits; asked at once, the listing comes within one time-out. The
    // limit below is a watchdog far beyond that, short of what asking in turn would take.
    constexpr int count = 45;
    TestFolder scratch;
    std::vector<std::unique_ptr<FakeInstance>> silent;

    for (int i = 0; i < count; ++i)
    {
        silent.push_back (std::make_unique<FakeInstance> (Behaviour::hang));
        // Ids run from 10000000 to 1000002c in hex (0x10000000 + 44), giving each announcement a
        // distinct eight-digit id.
        writeAnnouncement (scratch.folder, makeAnnouncement (juce::String::toHexString (0x10000000 + i), silent.back()->port(),
                                                             FakeInstance::token));
    }

    bridge::McpServer server;
    const auto folder = scratch.folder;
    server.listInstances = [folder] { return bridge::findLiveInstances (folder); };

    const auto start = juce::Time::getMillisecondCounter();
    const auto result = call (server, R"({"name": "instanzen"})");
    const auto elapsed = juce::Time::getMillisecondCounter() - start;

    // With 45 hanging instances, asking them in turn would far exceed this limit.
    EXPECT_LT (elapsed, 20000u) << "watchdog";
    const auto entries = juce::JSON::parse (textOf (result));
    ASSERT_EQ (entries.size(), count) << textOf (result);

    for (int i = 0; i < count; ++i)
        EXPECT_EQ (entries[i]["fehler"].toString(), "erreichbar, aber info scheiterte: Keine Antwort (Zeitueberschreitung)") << i;

    for (const auto& instance : silent)
        EXPECT_EQ (instance->requests().size(), 1u) << "each asked once";

    // The terminal listing asks them at once too.
    const auto listingStart = juce::Time::getMillisecondCounter();
    const auto listing = bridge::describeAnnouncements (scratch.folder);
    EXPECT_LT (juce::Time::getMillisecondCounter() - listingStart, 20000u) << "watchdog";
    // The trimmed listing has the header line plus one line per instance, 45 + 1 = 46.
    EXPECT_EQ (juce::StringArray::fromLines (listing.trim()).size(), count + 1) << listing;
}
