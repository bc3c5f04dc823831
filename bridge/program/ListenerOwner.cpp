#include "bridge/program/ListenerOwner.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#if JUCE_LINUX
 #include <unistd.h>
#endif

namespace bridge
{
    namespace
    {
        constexpr const char* listenState = "0A";

        /** Local addresses (as the tables write them) that a connection to 127.0.0.1 reaches. */
        bool takesLoopbackConnections (const std::string& address)
        {
            return address == "0100007F"                            // 127.0.0.1
                || address == "00000000"                            // 0.0.0.0
                || address == "00000000000000000000000000000000"    // ::
                || address == "0000000000000000FFFF00000100007F";   // ::ffff:127.0.0.1
        }

        bool readWhole (const char* path, std::string& text)
        {
            std::ifstream file (path);

            if (! file)
                return false;

            std::ostringstream content;
            content << file.rdbuf();
            text = content.str();
            return true;
        }
    } // namespace

    bool listenersOwnedBy (const std::string& table, int port, unsigned int uid, bool& anyListener)
    {
        std::istringstream lines (table);
        std::string line;
        std::getline (lines, line); // the heading
        bool allOwned = true;

        while (std::getline (lines, line))
        {
            // sl  local_address  rem_address  st  tx_queue:rx_queue  tr:tm->when  retrnsmt  uid ...
            std::istringstream fields (line);
            std::string slot, local, remote, state, queues, timer, retransmits;
            unsigned long owner = 0;

            if (! (fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> owner))
                continue;

            const auto colon = local.find (':');

            if (state != listenState || colon == std::string::npos)
                continue;

            if (std::strtol (local.c_str() + colon + 1, nullptr, 16) != port
                || ! takesLoopbackConnections (local.substr (0, colon)))
                continue;

            anyListener = true;

            if (owner != uid)
                allOwned = false;
        }

        return allOwned;
    }

    ListenerOwner lookUpListenerOwner (int port)
    {
       #if JUCE_LINUX
        const auto uid = (unsigned int) ::getuid();
        bool anyTable = false;
        bool anyListener = false;
        bool allOurs = true;

        for (const auto* path : { "/proc/net/tcp", "/proc/net/tcp6" })
        {
            std::string table;

            if (! readWhole (path, table))
                continue;

            anyTable = true;
            allOurs = listenersOwnedBy (table, port, uid, anyListener) && allOurs;
        }

        if (! anyTable)
            return ListenerOwner::unknown;

        return anyListener && allOurs ? ListenerOwner::ours : ListenerOwner::foreign;
       #else
        juce::ignoreUnused (port);
        return ListenerOwner::unknown;
       #endif
    }
} // namespace bridge
