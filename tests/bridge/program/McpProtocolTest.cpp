/*
 * Drives the MCP server's JSON-RPC layer directly, with no plugin instance and no process: each
 * test calls initialize, handleMessage, callTool, listTools, selectInstance or the line-level
 * replyToLine and compares what comes back. Requests are written as JSON text and turned into var
 * values by parse. Replies are compared as the single-line text that oneLine produces, so key
 * order and spacing are part of every expectation. OfflineServer swaps the instance lookup for an
 * empty list, and a test that needs instances assigns its own. Most case tables build a new server
 * per row; only the checks on the client name carry state from one initialize call to the next.
 */
#include "bridge/program/JsonText.h"
#include "bridge/program/McpServer.h"
#include "bridge/program/StdioProgram.h"

#include <gtest/gtest.h>

namespace
{
    // Records a non-fatal failure, showing the offending text, when a literal in a case table is
    // not JSON, so the broken row is reported where it lies instead of as a puzzling mismatch
    // further on.
    juce::var parse (const juce::String& json)
    {
        juce::var value;
        EXPECT_TRUE (juce::JSON::parse (json, value).wasOk()) << json;
        return value;
    }

    // JUCE's one-line form puts a space after each colon and comma, e.g. {"a": 1, "b": [2]}, which
    // is how every expected reply in this file is written.
    juce::String oneLine (const juce::var& value)
    {
        return juce::JSON::toString (value, true);
    }

    // A server that never looks into the real announcement folder.
    struct OfflineServer : bridge::McpServer
    {
        // Setting listInstances in the constructor keeps every test independent of whatever
        // instances are announced on the machine running it.
        OfflineServer()
        {
            listInstances = [] { return std::vector<bridge::Instance>(); };
        }
    };
} // namespace

TEST (McpProtocol, InitializeAnswersASupportedVersionOrTheLatestAndTakesOverTheClientName)
{
    // Rows: a version the server knows is echoed back; an unknown future one, one with a trailing
    // space, or none at all fall back to 2025-06-18. A missing or nameless clientInfo leaves the
    // default name "KI", and a 50-character name is cut to its first 40 characters.
    const struct
    {
        const char* params;
        const char* expectedVersion;
        const char* expectedClient;
    } cases[] = {
        { R"({"protocolVersion": "2024-11-05", "clientInfo": {"name": "Claude Desktop"}})", "2024-11-05", "Claude Desktop" },
        { R"({"protocolVersion": "2025-03-26"})", "2025-03-26", "KI" },
        { R"({"protocolVersion": "2025-06-18", "clientInfo": {}})", "2025-06-18", "KI" },
        { R"({"protocolVersion": "2099-01-01", "clientInfo": {"name": "01234567890123456789012345678901234567890123456789"}})",
          "2025-06-18", "0123456789012345678901234567890123456789" },
        { R"({"protocolVersion": "2024-11-05 "})", "2025-06-18", "KI" },
        { R"({})", "2025-06-18", "KI" },
    };

    for (const auto& c : cases)
    {
        // A new server per row, so the default name is what gets checked and not one left behind
        // by an earlier row.
        OfflineServer server;
        const auto result = server.initialize (parse (c.params));

        EXPECT_EQ (result["protocolVersion"].toString(), c.expectedVersion) << c.params;
        EXPECT_EQ (server.clientName, c.expectedClient) << c.params;
    }

    // One server across several calls: the name set by the first initialize must survive the
    // second.
    OfflineServer server;
    server.initialize (parse (R"({"clientInfo": {"name": "Claude Code"}})"));
    server.initialize (parse (R"({"protocolVersion": "2025-06-18"})"));
    EXPECT_EQ (server.clientName, "Claude Code"); // no clientInfo keeps the name

    // Even a void argument yields a full result object; the index checks below fix the key order,
    // which the reply's text follows.
    const auto result = server.initialize ({});
    auto* object = result.getDynamicObject();
    ASSERT_NE (object, nullptr);
    EXPECT_EQ (object->getProperties().getName (0).toString(), "protocolVersion");
    EXPECT_EQ (object->getProperties().getName (1).toString(), "capabilities");
    EXPECT_EQ (object->getProperties().getName (2).toString(), "serverInfo");
    EXPECT_EQ (object->getProperties().getName (3).toString(), "instructions");
    // Tools are offered, and listChanged false says the tool list is not announced as changing
    // while connected.
    EXPECT_EQ (oneLine (result["capabilities"]), R"({"tools": {"listChanged": false}})");
    // The expected version is joined from adjacent string literals around the build's version
    // macro, so the check follows whatever version the project is built with.
    EXPECT_EQ (oneLine (result["serverInfo"]), R"({"name": "glanzwerk", "title": "Glanzwerk KI-Bruecke", "version": ")" GLANZWERK_PROJECT_VERSION R"("})");
    // Only the first and last sentences of the instructions are fixed, so the text between them
    // can change without touching this test.
    EXPECT_TRUE (result["instructions"].toString().startsWith ("Glanzwerk ist eine Mastering-Suite (Brannvik Audio)"));
    EXPECT_TRUE (result["instructions"].toString().endsWith ("Sei ehrlich, wenn eine Messung keine klare Aussage erlaubt."));
}

TEST (McpProtocol, MessagesGetTheirReplyAndNotificationsNever)
{
    // Any message with an id, even null, gets a result or an error; an unknown method gives -32601
    // and echoes its name. A nested batch is answered as a nested array, and an element that is
    // not an object (the 3) gets a parse error with a null id, in its place in the order.
    const struct
    {
        const char* message;
        const char* expectedReply; // "" for no reply at all
    } cases[] = {
        { R"({"jsonrpc": "2.0", "id": 1, "method": "ping"})", R"({"jsonrpc": "2.0", "id": 1, "result": {}})" },
        { R"({"jsonrpc": "2.0", "id": "abc", "method": "resources/list"})", R"({"jsonrpc": "2.0", "id": "abc", "result": {"resources": []}})" },
        { R"({"jsonrpc": "2.0", "id": 7, "method": "prompts/list"})", R"({"jsonrpc": "2.0", "id": 7, "result": {"prompts": []}})" },
        { R"({"jsonrpc": "2.0", "id": 2, "method": "gibtsnicht"})",
          R"({"jsonrpc": "2.0", "id": 2, "error": {"code": -32601, "message": "Method not found: gibtsnicht"}})" },
        { R"({"jsonrpc": "2.0", "id": null, "method": "gibtsnicht"})",
          R"({"jsonrpc": "2.0", "id": null, "error": {"code": -32601, "message": "Method not found: gibtsnicht"}})" },
        { R"({"jsonrpc": "2.0", "id": null, "method": "ping"})", R"({"jsonrpc": "2.0", "id": null, "result": {}})" },
        // Notifications: no id, so no reply, whatever the method.
        { R"({"jsonrpc": "2.0", "method": "notifications/initialized"})", "" },
        { R"({"jsonrpc": "2.0", "method": "ping"})", "" },
        { R"({"jsonrpc": "2.0", "method": "tools/list"})", "" },
        { R"({})", "" },
        // Batches collect the replies that are not void, in order.
        { R"([{"jsonrpc": "2.0", "id": 1, "method": "ping"}, {"jsonrpc": "2.0", "method": "notifications/initialized"}])",
          R"([{"jsonrpc": "2.0", "id": 1, "result": {}}])" },
        { R"([{"method": "a"}, {"method": "b"}])", "" },
        { R"([])", "" },
        { R"([[{"id": 5, "method": "ping"}], 3])",
          R"([[{"jsonrpc": "2.0", "id": 5, "result": {}}], {"jsonrpc": "2.0", "id": null, "error": {"code": -32700, "message": "Parse error"}}])" },
    };

    for (const auto& c : cases)
    {
        OfflineServer server;
        const auto reply = server.handleMessage (parse (c.message));

        // An empty expected reply means the server has to return void, which the line layer turns
        // into no output at all.
        if (*c.expectedReply == 0)
            EXPECT_TRUE (reply.isVoid()) << c.message << " -> " << oneLine (reply);
        else
            EXPECT_EQ (oneLine (reply), c.expectedReply) << c.message;
    }

    OfflineServer server;
    // A top-level value that is neither an object nor an array, here a string and then a number,
    // is answered like the 3 inside the batch above: -32700 with a null id.
    EXPECT_EQ (oneLine (server.handleMessage ("text")), R"({"jsonrpc": "2.0", "id": null, "error": {"code": -32700, "message": "Parse error"}})");
    EXPECT_EQ (oneLine (server.handleMessage (42)), R"({"jsonrpc": "2.0", "id": null, "error": {"code": -32700, "message": "Parse error"}})");
}

TEST (McpProtocol, InputLinesAreTrimmedParsedAndAnsweredAsOneLineOfStrictJson)
{
    OfflineServer server;

    // Blank lines, lines of only whitespace and messages that need no reply all give the empty
    // string.
    EXPECT_EQ (bridge::replyToLine (server, ""), "");
    EXPECT_EQ (bridge::replyToLine (server, "   \t "), "");
    EXPECT_EQ (bridge::replyToLine (server, "{}"), "");
    // The carriage return of a CRLF line end is trimmed before parsing, so the ping still parses
    // and is answered.
    EXPECT_EQ (bridge::replyToLine (server, "{\"id\": 1, \"method\": \"ping\"}\r"), R"({"jsonrpc": "2.0", "id": 1, "result": {}})");

    // "[1" is not JSON; the reply appends the reader's own reason after "Parse error: ", and the
    // next check proves that reason is not empty.
    const auto parseError = bridge::replyToLine (server, "[1");
    EXPECT_TRUE (parseError.startsWith (R"({"jsonrpc": "2.0", "id": null, "error": {"code": -32700, "message": "Parse error: )")) << parseError;
    EXPECT_GT (parse (parseError)["error"]["message"].toString().length(), juce::String ("Parse error: ").length());

    // Whatever text comes back (here a method name with a bell and a line break), the reply stays
    // one line of JSON that strict readers accept.
    const auto echoed = bridge::replyToLine (server, "{\"id\": 3, \"method\": \"a\\u0007b\\nc\\u001f\"}");
    EXPECT_FALSE (echoed.containsAnyOf ("\r\n"));
    EXPECT_FALSE (echoed.contains ("\\a"));
    EXPECT_TRUE (echoed.contains (R"(Method not found: a\u0007b\nc\u001f)")) << echoed;

    // Bytes that are not UTF-8 cannot swallow the closing quote.
    const auto broken = bridge::replyToLine (server, "{\"id\": 4, \"method\": \"x\xc3\"}");
    // The lone 0xC3 byte becomes a replacement character instead of taking the following quote
    // into one sequence, so the string ends where it should and the request fails only as an
    // unknown method, -32601, not as a parse error.
    EXPECT_EQ (parse (broken)["error"]["code"], juce::var (-32601)) << broken;
}

TEST (McpProtocol, AMessageThatBreaksTheReadersLimitsIsAnsweredWithItsOwnId)
{
    OfflineServer server;

    // Three inputs each just past a reader limit that the expected messages name: 1001 keys
    // against 1000 entries, 20001 values against 20000, and 70 nested arrays against 64 levels.
    std::string keyed = "{";

    for (int i = 0; i < 1001; ++i)
        keyed += (i > 0 ? ",\"k" : "\"k") + std::to_string (i) + "\": 0";

    keyed += "}";
    std::string values = "[";

    for (int i = 0; i < 20001; ++i)
        values += (i > 0 ? ",0" : "0");

    values += "]";
    const auto deep = std::string (70, '[') + std::string (70, ']');

    // The id must be recovered from a message that was rejected as a whole, even when it comes
    // after the offending part. A limit broken inside params gives -32602, one broken anywhere
    // else gives -32600. 1e400 overflows a double and is reported as not finite. A batch, or an id
    // that is itself an object, is answered with a null id.
    const struct
    {
        std::string line;
        const char* id;     // as JSON text
        int code;
        const char* reason;
    } cases[] = {
        { R"({"jsonrpc": "2.0", "id": 7, "method": "tools/call", "params": {"name": "analyse", "arguments": )" + keyed + "}}",
          "7", -32602, "mehr als 1000 Eintraege" },
        { R"({"jsonrpc": "2.0", "method": "tools/call", "params": {"arguments": )" + values + R"(}, "id": "zwei"})",
          "\"zwei\"", -32602, "mehr als 20000 Werte" },
        { R"({"jsonrpc": "2.0", "id": 9, "method": "tools/call", "params": {"a": )" + deep + "}}", "9", -32602, "64 Ebenen" },
        { R"({"jsonrpc": "2.0", "id": 10, "method": "tools/call", "params": {"a": 1e400}})", "10", -32602, "nicht endlich" },
        { R"({"jsonrpc": "2.0", "id": 11, "method": "ping", "x": 1e400})", "11", -32600, "nicht endlich" },
        { R"({"x": )" + deep + R"(, "id": 12, "method": "ping"})", "12", -32600, "64 Ebenen" },
        { "[" + deep + "]", "null", -32600, "64 Ebenen" },
        { R"({"id": {"nicht": "erlaubt"}, "method": "ping", "x": 1e400})", "null", -32600, "nicht endlich" },
    };

    for (const auto& c : cases)
    {
        const auto reply = bridge::replyToLine (server, c.line);
        // A failure shows only the first 70 characters of a line, because the lines themselves run
        // to many kilobytes.
        const auto shown = c.line.substr (0, 70);
        ASSERT_TRUE (reply.isNotEmpty()) << shown;

        const auto value = parse (reply);
        EXPECT_EQ (oneLine (value["id"]), c.id) << shown << "\n" << reply;
        EXPECT_EQ (value["error"]["code"], juce::var (c.code)) << shown << "\n" << reply;
        EXPECT_TRUE (value["error"]["message"].toString().contains (c.reason)) << shown << "\n" << reply;
    }

    // A NUL character in a text is JSON like any other: the request is carried out.
    const auto withNul = bridge::replyToLine (server, R"({"id": 13, "method": "tools/call", "params": {"name": "zau\u0000bern"}})");
    // Under an empty instance list, the NUL surfaces in the unknown-tool message as U+FFFD, so a
    // string containing NUL still goes through the normal tool path.
    EXPECT_EQ (parse (withNul)["result"]["content"][0]["text"].toString(), juce::String::fromUTF8 ("Unbekanntes Werkzeug: zau\xef\xbf\xbd" "bern"));
}

TEST (McpProtocol, ValuesFromTheRequestAreEchoedAsShortJsonTextNeverAsObjectAddresses)
{
    OfflineServer server;
    // One instance without a track name, so the list in the error further down shows only its id.
    server.listInstances = []
    {
        bridge::Instance instance;
        instance.id = "aaaa0001";
        instance.port = 40000;
        instance.token = "t";
        return std::vector<bridge::Instance> { instance };
    };

    const auto method = server.handleMessage (parse (R"({"id": 1, "method": {"a": [1, 2]}})"));
    // A method sent as an object is echoed as compact JSON text, not in the default string form of
    // an object var.
    EXPECT_EQ (method["error"]["message"].toString(), R"(Method not found: {"a": [1, 2]})");

    const auto tool = server.callTool (parse (R"({"name": ["analyse"]})"));
    EXPECT_EQ (tool["content"][0]["text"].toString(), R"(Unbekanntes Werkzeug: ["analyse"])");

    const auto instance = server.callTool (parse (R"({"name": "analyse", "arguments": {"instanz": {"spur": "Mix"}}})"));
    EXPECT_EQ (instance["content"][0]["text"].toString(),
               R"(Keine Instanz passt zu '{"spur": "Mix"}'. Vorhanden: Instanz aaaa0001)");

    // A 5000-character tool name is shortened in the echo, keeping the whole message under 200
    // characters.
    const auto longName = server.callTool (parse ("{\"name\": \"" + juce::String::repeatedString ("x", 5000) + "\"}"));
    EXPECT_LT (longName["content"][0]["text"].toString().length(), 200);

    // The client name is stored as JSON text too when it arrives as an object.
    server.initialize (parse (R"({"clientInfo": {"name": {"x": 1}}})"));
    EXPECT_EQ (server.clientName, R"({"x": 1})");
}

TEST (McpProtocol, ToolListHoldsTheElevenToolsInOrderWithSchemasAndAnnotations)
{
    OfflineServer server;
    const auto reply = server.handleMessage (parse (R"({"id": 1, "method": "tools/list"})"));
    const auto* tools = reply["result"]["tools"].getArray();
    ASSERT_NE (tools, nullptr);

    const struct
    {
        const char* name;
        bool readOnly;
    } expected[] = {
        { "instanzen", true }, { "analyse", true }, { "einstellungen_lesen", true }, { "einstellungen_aendern", false },
        { "vorschlag_status", true }, { "assistent_starten", false }, { "assistent_status", true },
        { "schnappschuss_speichern", false }, { "schnappschuss_laden", false }, { "referenz_laden", false },
        { "messung_zuruecksetzen", false },
    };

    // Exactly eleven tools, in the order of the table above. Each entry has four keys in a fixed
    // order, and its annotations mark the read-only tools and always set openWorldHint to false.
    ASSERT_EQ (tools->size(), 11);

    for (int i = 0; i < 11; ++i)
    {
        const auto& tool = tools->getReference (i);
        EXPECT_EQ (tool["name"].toString(), expected[i].name);
        EXPECT_TRUE (tool["description"].toString().isNotEmpty());
        EXPECT_EQ (tool["inputSchema"]["type"].toString(), "object");
        EXPECT_EQ (oneLine (tool["annotations"]),
                   juce::String ("{\"readOnlyHint\": ") + (expected[i].readOnly ? "true" : "false") + ", \"openWorldHint\": false}");

        auto* entry = tool.getDynamicObject();
        EXPECT_EQ (entry->getProperties().getName (0).toString(), "name");
        EXPECT_EQ (entry->getProperties().getName (1).toString(), "description");
        EXPECT_EQ (entry->getProperties().getName (2).toString(), "inputSchema");
        EXPECT_EQ (entry->getProperties().getName (3).toString(), "annotations");
    }

    // The instance property is shared by the tools that address one instance, and none of the
    // schemas checked here list it as required.
    const auto instanz = R"("instanz": {"type": "string", "description": "Instanz-ID oder Teil des Spurnamens. Weglassen, wenn nur eine Instanz laeuft."})";

    EXPECT_EQ (oneLine (tools->getReference (0)["inputSchema"]), R"({"type": "object", "properties": {}})");
    EXPECT_EQ (oneLine (tools->getReference (1)["inputSchema"]), juce::String (R"({"type": "object", "properties": {)") + instanz + "}}");
    // Tool 3 takes a list of changes, each needing only an id and carrying its value as a number
    // or as text; it also takes an optional module order and a reason, which is required.
    EXPECT_EQ (oneLine (tools->getReference (3)["inputSchema"]),
               juce::String (R"({"type": "object", "properties": {)") + instanz
                   + R"(, "aenderungen": {"type": "array", "items": {"type": "object", "properties": {)"
                     R"("id": {"type": "string", "description": "Parameter-ID, z. B. eq_b2_gain"}, )"
                     R"("wert": {"type": "number", "description": "Neuer Wert in Einheiten des Parameters"}, )"
                     R"("text": {"type": "string", "description": "Alternativ der Wert als Text, z. B. 'Druckvoll'"}}, "required": ["id"]}}, )"
                     R"j("reihenfolge": {"type": "array", "description": "Optional: Module in gewuenschter Reihenfolge (die genannten tauschen ihre Plaetze)", "items": {"type": "string"}}, )j"
                     R"("begruendung": {"type": "string", "description": "Kurz und verstaendlich, warum - wird dem Nutzer im Plugin angezeigt"}}, )"
                     R"("required": ["begruendung"]})");
    // Tool 8 requires a name and tool 9 a path.
    EXPECT_EQ (oneLine (tools->getReference (8)["inputSchema"]["required"]), R"(["name"])");
    EXPECT_EQ (oneLine (tools->getReference (9)["inputSchema"]["required"]), R"(["pfad"])");

    // Each call builds fresh schemas: changing one reply leaves the next untouched.
    tools->getReference (1)["inputSchema"].getDynamicObject()->setProperty ("type", "geaendert");
    EXPECT_EQ (server.listTools()["tools"][1]["inputSchema"]["type"].toString(), "object");
}

TEST (McpProtocol, ToolCallsWithoutAnInstanceOrWithAnUnknownNameAreToolErrors)
{
    OfflineServer server;
    const auto noInstance = juce::String::fromUTF8 ("Keine Glanzwerk-Instanz mit eingeschalteter KI-Brücke gefunden. "
                                                    "Im Plugin oben »KI-Brücke« öffnen und »Brücke aktiv« einschalten.");

    // An unknown tool is not a protocol error: the call gets a normal result with isError set and
    // a text naming the tool.
    const auto unknown = server.handleMessage (parse (R"({"id": 1, "method": "tools/call", "params": {"name": "zaubern"}})"));
    EXPECT_EQ (oneLine (unknown["result"]), R"({"content": [{"type": "text", "text": "Unbekanntes Werkzeug: zaubern"}], "isError": true})");

    // Without params the tool name is empty, so the message ends right after the colon and space.
    const auto noParams = server.handleMessage (parse (R"({"id": 2, "method": "tools/call"})"));
    EXPECT_EQ (noParams["result"]["content"][0]["text"].toString(), "Unbekanntes Werkzeug: ");

    // With no instances, a tool that needs one sends back instructions for switching the bridge on
    // in the plugin, and the result is marked as an error.
    const auto analyse = server.callTool (parse (R"({"name": "analyse", "arguments": {}})"));
    EXPECT_EQ (analyse["content"][0]["text"].toString(), noInstance);
    EXPECT_TRUE (static_cast<bool> (analyse["isError"]));

    // Listing instances is no failure when there are none.
    const auto list = server.callTool (parse (R"({"name": "instanzen"})"));
    EXPECT_EQ (list["content"][0]["text"].toString(), noInstance);
    EXPECT_FALSE (static_cast<bool> (list["isError"]));
}

TEST (McpProtocol, AnInstanceIsChosenByExactIdOrAPartOfItsTrackName)
{
    // The track name goes through fromUTF8 because the expected labels carry non-ASCII quotation
    // marks.
    auto make = [] (const char* id, const char* track)
    {
        bridge::Instance instance;
        instance.id = id;
        instance.trackName = juce::String::fromUTF8 (track);
        instance.port = 40000;
        instance.token = "t";
        return instance;
    };

    const std::vector<bridge::Instance> instances { make ("aaaa0001", "Master Bus"), make ("bbbb0002", "Vocal Master"),
                                                    make ("cccc0003", "") };
    // The error lists every instance in the given order; the track appears in guillemets when
    // there is one, and the id always appears.
    const auto labels = juce::String::fromUTF8 ("Vorhanden: Spur »Master Bus«, Instanz aaaa0001; "
                                                "Spur »Vocal Master«, Instanz bbbb0002; Instanz cccc0003");

    // Track names match by case-insensitive substring, so "vocal" and "BUS" each pick a single
    // instance. "master" fits two tracks and is refused as ambiguous, just like an empty request
    // when several instances run.
    const struct
    {
        const char* requested;
        const char* expectedId; // nullptr: no instance, error expected
        juce::String expectedError;
    } cases[] = {
        { "aaaa0001", "aaaa0001", {} },
        { "cccc0003", "cccc0003", {} },
        { "vocal", "bbbb0002", {} },
        { "BUS", "aaaa0001", {} },
        { "master", nullptr, "Mehrere Instanzen laufen, bitte 'instanz' angeben. " + labels },
        { "", nullptr, "Mehrere Instanzen laufen, bitte 'instanz' angeben. " + labels },
        { "Drums", nullptr, "Keine Instanz passt zu 'Drums'. " + labels },
        { "aaaa", nullptr, "Keine Instanz passt zu 'aaaa'. " + labels }, // ids match only exactly
    };

    for (const auto& c : cases)
    {
        juce::String error;
        const auto* chosen = bridge::McpServer::selectInstance (instances, c.requested, error);

        if (c.expectedId != nullptr)
        {
            ASSERT_NE (chosen, nullptr) << c.requested;
            EXPECT_EQ (chosen->id, c.expectedId);
            EXPECT_TRUE (error.isEmpty());
        }
        else
        {
            EXPECT_EQ (chosen, nullptr) << c.requested;
            EXPECT_EQ (error, c.expectedError);
        }
    }

    // With exactly one instance, an empty request picks it, and the result is a pointer into the
    // vector that was passed in. With none, the result is nullptr and the error reports that no
    // instance was found.
    juce::String error;
    const std::vector<bridge::Instance> single { make ("dddd0004", "") };
    EXPECT_EQ (bridge::McpServer::selectInstance (single, "", error), &single[0]);
    EXPECT_EQ (bridge::McpServer::selectInstance ({}, "", error), nullptr);
    EXPECT_TRUE (error.startsWith ("Keine Glanzwerk-Instanz"));
}
