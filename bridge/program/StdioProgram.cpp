#include "bridge/program/StdioProgram.h"

#include "bridge/program/BridgeTexts.h"
#include "bridge/program/InstanceClient.h"
#include "bridge/program/JsonText.h"
#include "bridge/program/McpReplies.h"

#include <iostream>

namespace bridge
{
    juce::String replyToLine (McpServer& server, const std::string& line)
    {
        const auto text = decodeUtf8 (line.data(), line.size()).trim();

        if (text.isEmpty())
            return {};

        juce::var message;
        const auto parsed = juce::JSON::parse (text, message);

        const auto reply = parsed.failed()
                             ? makeErrorReply ({}, parseErrorCode, "Parse error: " + parsed.getErrorMessage())
                             : server.handleMessage (message);

        if (reply.isVoid())
            return {};

        return toJson (reply, true);
    }

    void serveLines (McpServer& server, std::istream& in, std::ostream& out)
    {
        std::string line;

        while (std::getline (in, line))
        {
            const auto reply = replyToLine (server, line);

            if (reply.isNotEmpty())
            {
                out << reply.toStdString() << '\n';
                out.flush();
            }
        }
    }

    juce::String describeAnnouncements (const juce::File& folder, int timeoutMs)
    {
        juce::String listing;
        listing << texts::folderHeading << folder.getFullPathName() << "\n";

        const auto instances = readAnnouncements (folder);

        if (instances.empty())
            return listing + texts::noneAnnounced;

        for (const auto& instance : instances)
        {
            juce::String error;
            sendRequest (instance.port, instance.token, "info", makeObject(), texts::terminalClient, timeoutMs, error);

            listing << "  " << instance.id << "  Port " << instance.port << "  Spur '" << instance.trackName << "'  "
                    << (error.isEmpty() ? juce::String (texts::reachable) : texts::unreachable + error) << "\n";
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

        err << texts::usage;
        err.flush();
        return 2;
    }
} // namespace bridge
