/*
 * Answers MCP JSON-RPC messages and forwards tool calls to running plugin instances. handleMessage
 * dispatches on "method" (recursing over batches) to initialize, listTools or callTool. initialize
 * stores the client's name, which every later forwarded request carries as "client". callTool
 * looks the tool up in the static table, lists the live instances, picks one, takes a call place,
 * and forwards through sendRequest with the listener-owner lookup. The "instanzen" tool instead
 * asks every instance for "info" in parallel.
 */
#include "bridge/program/McpServer.h"

#include "bridge/plugin/EchoText.h"
#include "bridge/plugin/FolderOwner.h"
#include "bridge/plugin/InstanceProtocol.h"
#include "bridge/program/BridgeTexts.h"
#include "bridge/program/InstanceClient.h"
#include "bridge/program/JsonText.h"
#include "bridge/program/McpReplies.h"

namespace bridge
{
    namespace
    {
        // Answered when the client asks for a version not in the list below.
        constexpr const char* latestProtocolVersion = "2025-06-18";
        // For example, a request for "2025-03-26" is echoed back, while "2024-01-01" or a missing
        // version gets "2025-06-18".
        constexpr const char* supportedProtocolVersions[] = { "2025-06-18", "2025-03-26", "2024-11-05" };
        // The client's name is cut to this many characters before it is kept and sent with each
        // request.
        constexpr int maxClientNameLength = 40;

        juce::String chooseProtocolVersion (const juce::String& requested)
        {
            for (const auto* version : supportedProtocolVersions)
                if (requested == version)
                    return requested;

            return latestProtocolVersion;
        }

        // Sent once as the "instructions" field of the initialize result; it is built afresh on
        // each call.
        juce::String instructions()
        {
            return "Glanzwerk ist eine Mastering-Suite (Brannvik Audio) mit neun Modulen in frei waehlbarer Reihenfolge: "
                   "Equalizer, Match-EQ, Tonbalance, Dynamik (Mehrband-Kompressor), Bassfokus, Impact, Exciter, Imager, "
                   "Maximizer. Du kannst nicht hoeren: Urteile ueber die Messwerte von 'analyse' (Lautheit nach EBU R128, "
                   "True Peak, Spektrum relativ zu rosa Rauschen und zum gewaehlten Klangziel, Stereobreite, Regelung). "
                   "Messwerte sind nur aussagekraeftig, wenn in der DAW Musik laeuft (signal.musik_laeuft). Vorgehen: erst "
                   "'analyse' und 'einstellungen_lesen', dann kleine, begruendete Schritte vorschlagen (EQ meist 0,5-3 dB, "
                   "Ratio behutsam), Zusammenhaenge in einfachen Worten erklaeren. Aenderungen landen in der Regel als "
                   "Vorschlag im Plugin und werden erst wirksam, wenn der Nutzer sie dort uebernimmt - sag ihm das und frag "
                   "mit 'vorschlag_status' nach. Fuer einen kompletten Neuanfang gibt es den eingebauten Mastering-Assistenten "
                   "('assistent_starten'). Streaming-Ziel ist meist -14 LUFS integriert bei hoechstens -1 dBTP. Sei ehrlich, "
                   "wenn eine Messung keine klare Aussage erlaubt.";
        }

        // Wraps items under one key, e.g. {"tools": [...]}.
        juce::var listOf (const char* key, const juce::var& items)
        {
            auto result = makeObject();
            result.getDynamicObject()->setProperty (key, items);
            return result;
        }

        // Used for resources/list and prompts/list, which this server answers with empty lists.
        juce::var emptyList (const char* key)
        {
            return listOf (key, juce::Array<juce::var>());
        }

        // The tool's arguments without "instanz", which only chooses the instance. A reason is cut
        // to what the instance keeps: escaped for the wire, a long one could outgrow the line.
        juce::var forwardedArguments (const juce::var& arguments)
        {
            auto forwarded = makeObject();

            // Arguments that are missing or not an object forward as an empty object.
            if (auto* object = arguments.getDynamicObject())
            {
                for (const auto& property : object->getProperties())
                {
                    if (property.name.toString() == "instanz")
                        continue;

                    auto value = property.value;

                    // Only a string reason is cut, keeping its first maxReasonLength characters; a
                    // non-string value passes unchanged.
                    if (property.name.toString() == "begruendung" && value.isString())
                        value = value.toString().substring (0, maxReasonLength);

                    forwarded.getDynamicObject()->setProperty (property.name, value);
                }
            }

            return forwarded;
        }

        // Linear search over the tool table by exact, case-sensitive name; null for an unknown
        // name.
        const McpServer::Tool* findTool (const juce::String& name)
        {
            for (const auto& tool : McpServer::tools())
                if (name == tool.name)
                    return &tool;

            return nullptr;
        }
    } // namespace

    // Both lookups are public members, so they can be replaced after construction.
    McpServer::McpServer()
        : listInstances ([] { return findLiveInstances(); }),
          listenerOwner (lookUpListenerOwner),
          clientName (texts::defaultClient)
    {
    }

    juce::var McpServer::handleMessage (const juce::var& message)
    {
        // Each element is handled as a message of its own; void replies from notifications are
        // dropped. A batch of only notifications, or an empty batch, returns void, so nothing is
        // written.
        if (auto* batch = message.getArray())
        {
            juce::Array<juce::var> replies;

            for (const auto& element : *batch)
            {
                auto reply = handleMessage (element);

                if (! reply.isVoid())
                    replies.add (std::move (reply));
            }

            return replies.isEmpty() ? juce::var() : juce::var (replies);
        }

        // A top-level value that is neither an array nor an object (number, string, null) gets a
        // parse error with a null id.
        auto* object = message.getDynamicObject();

        if (object == nullptr)
            return makeErrorReply ({}, parseErrorCode, "Parse error");

        const auto method = echoText (object->getProperty ("method"));
        const auto id = object->getProperty ("id");
        const auto params = object->getProperty ("params");

        // The known flag separates an unknown method from a known one, since the result alone
        // cannot tell them apart.
        juce::var result;
        bool known = true;

        if (method == "initialize")
            result = initialize (params);
        else if (method == "ping")
            result = makeObject();
        else if (method == "tools/list")
            result = listTools();
        else if (method == "tools/call")
            result = callTool (params);
        else if (method == "resources/list")
            result = emptyList ("resources");
        else if (method == "prompts/list")
            result = emptyList ("prompts");
        else
            known = false;

        // A message without an id is a notification: it is carried out like any message, but
        // JSON-RPC forbids answering it, whatever it asked for (an explicit "id": null is an id).
        if (! object->hasProperty ("id"))
            return {};

        // For example, "foo/bar" with an id gets -32601 and "Method not found: foo/bar".
        if (! known)
            return makeErrorReply (id, methodNotFoundCode, "Method not found: " + method);

        return makeResultReply (id, result);
    }

    // clientName changes only when clientInfo is an object; a missing or unusable name falls back
    // to the default, and a 50-character name keeps its first 40.
    juce::var McpServer::initialize (const juce::var& params)
    {
        const auto clientInfo = params.getProperty ("clientInfo", {});

        if (clientInfo.isObject())
            clientName = valueText (clientInfo.getProperty ("name", {}), texts::defaultClient).substring (0, maxClientNameLength);

        auto tools = makeObject();
        tools.getDynamicObject()->setProperty ("listChanged", false);

        auto capabilities = makeObject();
        capabilities.getDynamicObject()->setProperty ("tools", tools);

        auto serverInfo = makeObject();
        serverInfo.getDynamicObject()->setProperty ("name", "glanzwerk");
        serverInfo.getDynamicObject()->setProperty ("title", "Glanzwerk KI-Bruecke");
        serverInfo.getDynamicObject()->setProperty ("version", texts::version);

        auto result = makeObject();
        auto* object = result.getDynamicObject();
        // A missing protocolVersion reads as "", which chooses the latest version.
        object->setProperty ("protocolVersion", chooseProtocolVersion (params.getProperty ("protocolVersion", "").toString()));
        object->setProperty ("capabilities", capabilities);
        object->setProperty ("serverInfo", serverInfo);
        object->setProperty ("instructions", instructions());
        return result;
    }

    juce::var McpServer::listTools() const
    {
        juce::Array<juce::var> entries;

        for (const auto& tool : tools())
        {
            auto annotations = makeObject();
            // readOnlyHint comes from the table; openWorldHint is false for every tool.
            annotations.getDynamicObject()->setProperty ("readOnlyHint", tool.readOnly);
            annotations.getDynamicObject()->setProperty ("openWorldHint", false);

            auto entry = makeObject();
            auto* object = entry.getDynamicObject();
            object->setProperty ("name", tool.name);
            // Decoded from UTF-8 because the table holds raw bytes.
            object->setProperty ("description", juce::String::fromUTF8 (tool.description));
            object->setProperty ("inputSchema", tool.schema());
            object->setProperty ("annotations", annotations);
            entries.add (entry);
        }

        return listOf ("tools", entries);
    }

    // Because an empty request matches every instance, it succeeds only when exactly one instance
    // runs. Ids compare exactly; track names match as case-insensitive substrings and are skipped
    // when empty. With tracks "Bass" and "Bass Synth", "bass" matches both and fails, while "bass
    // synth" matches one.
    const Instance* McpServer::selectInstance (const std::vector<Instance>& instances,
                                               const juce::String& requested, juce::String& error)
    {
        error.clear();

        if (instances.empty())
        {
            error = texts::noLiveInstance();
            return nullptr;
        }

        std::vector<const Instance*> matches;

        for (const auto& instance : instances)
            if (requested.isEmpty() || requested == instance.id
                || (instance.trackName.isNotEmpty() && instance.trackName.containsIgnoreCase (requested)))
                matches.push_back (&instance);

        if (matches.size() == 1)
            return matches.front();

        juce::StringArray labels;

        // The error lists every instance, not just the matches, so the caller can choose a valid
        // name.
        for (const auto& instance : instances)
            labels.add (texts::instanceLabel (instance));

        error = (matches.empty() ? texts::nothingMatches (requested) : juce::String (texts::severalMatch))
              + texts::available + labels.joinIntoString ("; ");
        return nullptr;
    }

    juce::var McpServer::describeInstances (const std::vector<Instance>& instances) const
    {
        juce::Array<juce::var> infos;
        int answered = 0;

        // All at once: asked in turn, instances that do not answer would add up past the client's
        // own time-out.
        const auto outcomes = requestFromAll (instances, "info", clientName, infoTimeoutMs, listenerOwner);

        // Relies on outcomes holding one entry per instance, in the same order.
        for (size_t i = 0; i < instances.size(); ++i)
        {
            const auto& outcome = outcomes[i];

            if (outcome.error.isEmpty())
            {
                infos.add (outcome.result);
                ++answered;
                continue;
            }

            // A live instance whose info failed is still there: say so, and what failed.
            auto failure = makeObject();
            failure.getDynamicObject()->setProperty ("instanz", instances[i].id);
            failure.getDynamicObject()->setProperty ("spur", instances[i].trackName);
            // The prefix tells whether a connection was made before the failure or the instance
            // could not be reached at all.
            failure.getDynamicObject()->setProperty ("fehler", (outcome.connected ? texts::infoFailed : texts::unreachable)
                                                                   + outcome.error);
            infos.add (std::move (failure));
        }

        // Each instance adds an entry, so this holds only when no instance was passed in.
        if (infos.isEmpty())
            return makeToolResult (texts::noLiveInstance(), false);

        // isError is set only when no instance answered; for example, three instances with one
        // answer give isError false plus two failure entries.
        return makeToolResult (toJson (infos, false), answered == 0);
    }

    juce::var McpServer::callTool (const juce::var& params)
    {
        // A refusal comes before tool lookup, so even an unknown tool gets the refusal text.
        if (toolCallRefusal.isNotEmpty())
            return makeToolResult (toolCallRefusal, true);

        const auto name = echoText (params.getProperty ("name", {}));
        const auto arguments = params.getProperty ("arguments", {});
        const auto* tool = findTool (name);

        if (tool == nullptr)
            return makeToolResult (texts::unknownTool + name, true);

        // Instances are listed afresh on every call, so each call sees the current announcements.
        const auto instances = listInstances();

        // Nothing found may mean the folder was refused, or that the instances announced there
        // cannot be seen from here: then say so rather than "none running".
        if (instances.empty())
        {
            const auto folder = announcementFolder();

            if (const auto refusal = foreignFolderRefusal (folder); refusal.isNotEmpty())
                return makeToolResult (refusal, true);

            if (! readAnnouncements (folder).empty())
                return makeToolResult (texts::announcedButUnseen(), true);
        }

        // A tool with no instance method (the "instanzen" entry) is answered here, across all
        // instances, without choosing one.
        if (juce::String (tool->methode).isEmpty())
            return describeInstances (instances);

        juce::String error;
        // The "instanz" argument chooses the instance; without it the call works only when exactly
        // one instance runs.
        const auto* instance = selectInstance (instances, echoText (arguments.getProperty ("instanz", {})), error);

        if (instance == nullptr)
            return makeToolResult (error, true);

        // The wait for one of the instance's places counts against the call's time-out.
        const CallPlace place (callTicket.get(), instance->port, timeoutMs);

        if (! place.isTaken())
            return makeToolResult (texts::forwardedErrorPrefix (*instance) + texts::tooManyAtInstance (CallPlaces::perInstance),
                                   true);

        // The request gets the time left after waiting for the place rather than timeoutMs, so
        // waiting and request together stay within the call's time-out. error is empty here, since
        // selectInstance cleared it and succeeded, so any text in it afterwards comes from
        // sendRequest.
        const auto result = sendRequest (instance->port, instance->token, tool->methode, forwardedArguments (arguments),
                                         clientName, place.millisecondsLeft(), error, nullptr, listenerOwner);

        if (error.isNotEmpty())
            return makeToolResult (texts::forwardedErrorPrefix (*instance) + error, true);

        // The instance's result goes back to the client as JSON text in a single text content
        // entry.
        return makeToolResult (toJson (result, false), false);
    }
} // namespace bridge
