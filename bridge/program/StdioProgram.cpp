#include "bridge/program/StdioProgram.h"

#include "bridge/plugin/FolderOwner.h"
#include "bridge/program/BridgeTexts.h"
#include "bridge/program/CallThreads.h"
#include "bridge/program/InstanceClient.h"
#include "bridge/program/JsonText.h"
#include "bridge/program/McpReplies.h"
#include "json/BoundedJson.h"

#include <algorithm>
#include <iostream>

namespace bridge
{
    namespace
    {
        /** What an MCP message may hold: far more than any client sends, far less than could
            make the program slow or large. */
        JsonLimits messageLimits()
        {
            JsonLimits limits;
            limits.maxMembersPerObject = 1000;
            limits.maxValues = 20000;
            limits.maxBytes = maxInputLineBytes;
            return limits;
        }

        juce::String parseErrorLine (const juce::String& reason)
        {
            return toJson (makeErrorReply ({}, parseErrorCode, "Parse error: " + asciiGerman (reason)), true);
        }

        /** The request's own id, read from the outermost object without building the rest: a
            string, a number or null; void when there is none (a batch, or no "id" member). */
        juce::var outerId (const char* utf8, size_t size)
        {
            const auto location = locateOuterMember (utf8, size, "id");

            if (! location.found)
                return {};

            const auto id = readBoundedJson (utf8 + location.begin, location.end - location.begin);

            if (! id.ok() || ! (id.value.isString() || id.value.isInt() || id.value.isInt64() || id.value.isDouble()))
                return {};

            return id.value;
        }

        /** A message that is JSON but broke the reader's limits is still answered with its own id,
            so that the client need not wait for its time-out: -32602 when the fault lies in
            "params", -32600 otherwise. */
        juce::String limitErrorLine (const juce::String& text, const JsonReadResult& parsed)
        {
            const auto* utf8 = text.toRawUTF8();
            const auto size = text.getNumBytesAsUTF8();
            const auto params = locateOuterMember (utf8, size, "params");
            const bool inParams = params.found && parsed.errorOffset >= params.begin && parsed.errorOffset <= params.end;
            const auto reason = asciiGerman (parsed.error);

            return toJson (inParams ? makeErrorReply (outerId (utf8, size), invalidParamsCode, "Invalid params: " + reason)
                                    : makeErrorReply (outerId (utf8, size), invalidRequestCode, "Invalid Request: " + reason),
                           true);
        }

        /** Reads one line of at most maxInputLineBytes into `line`. The rest of a longer line is
            read and dropped, never held. False at the end of input (a last line without "\n" is
            still returned first). */
        bool readBoundedLine (std::streambuf& in, std::string& line, std::size_t& fullLength)
        {
            line.clear();
            fullLength = 0;

            for (;;)
            {
                const auto c = in.sbumpc();

                if (c == std::char_traits<char>::eof())
                    return fullLength > 0;

                if (c == '\n')
                    return true;

                if (++fullLength <= maxInputLineBytes)
                    line.push_back ((char) c);
                else if (! line.empty())
                    std::string().swap (line);
            }
        }
    } // namespace

    juce::String asciiGerman (const juce::String& text)
    {
        return text.replace (juce::String::fromUTF8 ("ä"), "ae").replace (juce::String::fromUTF8 ("ö"), "oe")
                   .replace (juce::String::fromUTF8 ("ü"), "ue").replace (juce::String::fromUTF8 ("Ä"), "Ae")
                   .replace (juce::String::fromUTF8 ("Ö"), "Oe").replace (juce::String::fromUTF8 ("Ü"), "Ue")
                   .replace (juce::String::fromUTF8 ("ß"), "ss");
    }

    namespace
    {
        /** One input line as read: the parsed message, or else the reply already known (empty
            when nothing is to be written). */
        struct ReadLine
        {
            bool parsed = false;
            juce::var message;
            juce::String reply;
        };

        ReadLine readLine (const std::string& line)
        {
            ReadLine read;
            const auto text = decodeUtf8 (line.data(), line.size()).trim();

            if (text.isEmpty())
                return read;

            auto json = readBoundedJson (text, messageLimits());

            if (! json.ok())
            {
                read.reply = json.limitBroken ? limitErrorLine (text, json) : parseErrorLine (json.error);
                return read;
            }

            read.parsed = true;
            read.message = std::move (json.value);
            return read;
        }

        juce::String replyToMessage (McpServer& server, const juce::var& message)
        {
            const auto reply = server.handleMessage (message);
            return reply.isVoid() ? juce::String() : toJson (reply, true);
        }

        /** Whether the message, or any message of a batch, is a tool call (which may wait for an
            instance); every other method is answered by the server itself at once. */
        bool waitsForAnInstance (const juce::var& message)
        {
            if (const auto* batch = message.getArray())
                return std::any_of (batch->begin(), batch->end(), waitsForAnInstance);

            return message.isObject() && message.getProperty ("method", {}).toString() == "tools/call";
        }

        /** A request id as its JSON text, the form in which a cancellation names it; empty when
            there is none (a batch, a notification, or an id that is no string or number). */
        juce::String idKey (const juce::var& id)
        {
            return id.isString() || id.isInt() || id.isInt64() || id.isDouble() ? toJson (id, true) : juce::String();
        }

        /** The requests that "notifications/cancelled" names, in the message or anywhere in a batch. */
        void collectCancelledIds (const juce::var& message, juce::StringArray& ids)
        {
            if (const auto* batch = message.getArray())
            {
                for (const auto& element : *batch)
                    collectCancelledIds (element, ids);

                return;
            }

            if (message.isObject() && message.getProperty ("method", {}).toString() == "notifications/cancelled")
                ids.add (idKey (message.getProperty ("params", {}).getProperty ("requestId", {})));
        }
    } // namespace

    juce::String replyToLine (McpServer& server, const std::string& line)
    {
        const auto read = readLine (line);
        return read.parsed ? replyToMessage (server, read.message) : read.reply;
    }

    void serveLines (McpServer& server, std::istream& in, std::ostream& out)
    {
        LineWriter writer (out);
        CallThreads calls (writer);
        auto* buffer = in.rdbuf();
        std::string line;
        std::size_t fullLength = 0;

        while (buffer != nullptr && readBoundedLine (*buffer, line, fullLength))
        {
            if (fullLength > maxInputLineBytes)
            {
                writer.write (parseErrorLine (juce::String::fromUTF8 ("Zeile zu lang (") + juce::String ((juce::int64) fullLength)
                                              + " Bytes, hoechstens " + juce::String ((juce::int64) maxInputLineBytes) + ")"));
                continue;
            }

            auto read = readLine (line);

            if (read.parsed)
            {
                juce::StringArray cancelled;
                collectCancelledIds (read.message, cancelled);

                for (const auto& id : cancelled)
                    calls.cancel (id);
            }

            if (read.parsed && waitsForAnInstance (read.message))
            {
                // The call runs on a copy of the server as it stands now, so that a later
                // "initialize" cannot change the client name under it.
                const auto id = read.message.isObject() ? idKey (read.message.getProperty ("id", {})) : juce::String();

                calls.start (id,
                             [callServer = server, message = read.message] (std::shared_ptr<CallTicket> ticket) mutable
                             {
                                 callServer.callTicket = std::move (ticket);
                                 return replyToMessage (callServer, message);
                             },
                             [refusingServer = server, message = read.message] (const juce::String& reason) mutable
                             {
                                 refusingServer.toolCallRefusal = reason;
                                 return replyToMessage (refusingServer, message);
                             });
                continue;
            }

            const auto reply = read.parsed ? replyToMessage (server, read.message) : read.reply;

            if (reply.isNotEmpty())
                writer.write (reply);
        }

        // The end of input ends the loop once the calls already read have written their replies
        // (each within its deadline), as a client that pipes its requests in expects.
        calls.waitForAll();
    }

    juce::String describeAnnouncements (const juce::File& folder, int timeoutMs)
    {
        juce::String listing;
        listing << texts::folderHeading << folder.getFullPathName() << "\n";

        if (const auto refusal = foreignFolderRefusal (folder); refusal.isNotEmpty())
            return listing + "  " + refusal + "\n";

        const auto instances = readAnnouncements (folder);

        if (instances.empty())
            return listing + texts::noneAnnounced;

        const auto outcomes = requestFromAll (instances, "info", texts::terminalClient, timeoutMs);

        for (size_t i = 0; i < instances.size(); ++i)
        {
            const auto& instance = instances[i];
            const auto& outcome = outcomes[i];
            auto state = outcome.error.isEmpty() ? juce::String (texts::reachable)
                                                 : (outcome.connected ? texts::infoFailed : texts::unreachable) + outcome.error;

            if (! outcome.connected && ! sharesNetworkWith (instance))
                state << texts::otherNetwork;

            listing << "  " << instance.id << "  Port " << instance.port << "  ";

            // The standalone program has no track: its line names none rather than an empty one.
            if (instance.trackName.isNotEmpty())
                listing << "Spur '" << instance.trackName << "'  ";

            listing << state << "\n";
        }

        return listing;
    }

    int runProgram (const juce::String& firstArgument, std::istream& in, std::ostream& out, std::ostream& err)
    {
        McpServer server;

        if (firstArgument.isEmpty())
        {
            err << texts::programName << ' ' << texts::version << texts::bannerSuffix << std::endl;
            serveLines (server, in, out);
            return 0;
        }

        if (firstArgument == "--version")
        {
            out << texts::programName << ' ' << texts::version << '\n';
            out.flush();
            return 0;
        }

        if (firstArgument == "--instanzen")
        {
            out << describeAnnouncements (announcementFolder()).toStdString();
            out.flush();
            return 0;
        }

        if (firstArgument == "--help" || firstArgument == "-h")
        {
            out << texts::usage;
            out.flush();
            return 0;
        }

        err << texts::usage;
        err.flush();
        return 2;
    }
} // namespace bridge
