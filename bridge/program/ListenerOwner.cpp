#include "bridge/program/ListenerOwner.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#if JUCE_LINUX
 #include <arpa/inet.h>
 #include <linux/inet_diag.h>
 #include <linux/netlink.h>
 #include <linux/rtnetlink.h>
 #include <linux/sock_diag.h>
 #include <netinet/in.h>
 #include <netinet/tcp.h>
 #include <sys/socket.h>
 #include <sys/time.h>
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
                || address == "0000000000000000FFFF000000000000"    // ::ffff:0.0.0.0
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

       #if JUCE_LINUX
        /** The same addresses as takesLoopbackConnections, as the kernel's socket diagnostics give
            them (four 32-bit words in network order; IPv4 in the first). */
        bool takesLoopbackConnections (int family, const __be32 (&address)[4])
        {
            if (family == AF_INET)
                return address[0] == htonl (INADDR_LOOPBACK) || address[0] == htonl (INADDR_ANY);

            const bool any = address[0] == 0 && address[1] == 0 && address[2] == 0 && address[3] == 0;
            const bool mapped = address[0] == 0 && address[1] == 0 && address[2] == htonl (0xffff);
            return any || (mapped && (address[3] == htonl (INADDR_LOOPBACK) || address[3] == htonl (INADDR_ANY)));
        }

        /** Whether the kernel says the socket is IPv6 only (and so takes no IPv4 connection). A
            kernel that does not say leaves the socket counted. */
        bool isIpv6Only (nlmsghdr* message)
        {
            auto left = (int) message->nlmsg_len - (int) NLMSG_LENGTH (sizeof (inet_diag_msg));
            auto* attribute = reinterpret_cast<rtattr*> (static_cast<char*> (NLMSG_DATA (message))
                                                         + NLMSG_ALIGN (sizeof (inet_diag_msg)));

            for (; RTA_OK (attribute, left); attribute = RTA_NEXT (attribute, left))
                if (attribute->rta_type == INET_DIAG_SKV6ONLY && RTA_PAYLOAD (attribute) >= 1)
                    return *static_cast<unsigned char*> (RTA_DATA (attribute)) != 0;

            return false;
        }

        /** A dump of the TCP sockets of one address family that listen on `port`: the kernel
            filters by state and port itself (a program of two port comparisons that every kernel
            with socket diagnostics knows), so the answer is a line or two however many
            connections the system holds. */
        struct ListenerQuery
        {
            nlmsghdr header;
            inet_diag_req_v2 request;
            nlattr filterHeader;
            inet_diag_bc_op filter[4];
        };

        ListenerQuery makeListenerQuery (int family, int port)
        {
            ListenerQuery query {};
            query.header.nlmsg_len = sizeof (query);
            query.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
            query.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
            query.request.sdiag_family = (__u8) family;
            query.request.sdiag_protocol = IPPROTO_TCP;
            query.request.idiag_states = 1u << TCP_LISTEN;
            query.filterHeader.nla_len = (__u16) (NLA_HDRLEN + sizeof (query.filter));
            query.filterHeader.nla_type = INET_DIAG_REQ_BYTECODE;

            // Local port >= port, then local port <= port; a jump past the end rejects.
            constexpr auto step = (unsigned char) (2 * sizeof (inet_diag_bc_op));
            query.filter[0] = { INET_DIAG_BC_S_GE, step, (unsigned short) (2 * step + 4) };
            query.filter[1] = { 0, 0, (unsigned short) port };
            query.filter[2] = { INET_DIAG_BC_S_LE, step, (unsigned short) (step + 4) };
            query.filter[3] = { 0, 0, (unsigned short) port };
            return query;
        }

        /** Asks the kernel for the sockets of `family` listening on `port`. False when it does not
            answer (no socket diagnostics, as in some sandboxes), so that the tables decide. */
        bool askKernelForListeners (int family, int port, unsigned int uid, ListenersSeen& seen)
        {
            const auto fd = ::socket (AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);

            if (fd < 0)
                return false;

            // The kernel answers at once; a limit only guards against a system that never does.
            timeval limit { 2, 0 };
            ::setsockopt (fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof (limit));

            auto query = makeListenerQuery (family, port);
            sockaddr_nl kernel {};
            kernel.nl_family = AF_NETLINK;
            bool answered = ::sendto (fd, &query, sizeof (query), 0, reinterpret_cast<sockaddr*> (&kernel), sizeof (kernel))
                            == (ssize_t) sizeof (query);
            bool done = false;
            alignas (nlmsghdr) char buffer[16384];

            while (answered && ! done)
            {
                const auto received = ::recv (fd, buffer, sizeof (buffer), 0);

                if (received <= 0)
                {
                    answered = false;
                    break;
                }

                auto left = (int) received;

                for (auto* message = reinterpret_cast<nlmsghdr*> (buffer); NLMSG_OK (message, left);
                     message = NLMSG_NEXT (message, left))
                {
                    if (message->nlmsg_type == NLMSG_DONE)
                    {
                        done = true;
                        break;
                    }

                    if (message->nlmsg_type == NLMSG_ERROR || message->nlmsg_len < NLMSG_LENGTH (sizeof (inet_diag_msg)))
                    {
                        answered = false;
                        break;
                    }

                    const auto* socketInfo = static_cast<const inet_diag_msg*> (NLMSG_DATA (message));

                    if (ntohs (socketInfo->id.idiag_sport) != port
                        || ! takesLoopbackConnections (socketInfo->idiag_family, socketInfo->id.idiag_src)
                        || (socketInfo->idiag_family == AF_INET6 && isIpv6Only (message)))
                        continue;

                    (socketInfo->idiag_uid == uid ? seen.ours : seen.foreign) = true;
                }
            }

            ::close (fd);
            return answered;
        }

        /** The owner as the kernel's socket diagnostics tell it; unknown when they do not answer. */
        ListenerOwner askKernelForOwner (int port, unsigned int uid)
        {
            ListenersSeen seen;

            for (const auto family : { AF_INET, AF_INET6 })
                if (! askKernelForListeners (family, port, uid, seen))
                    return ListenerOwner::unknown;

            return seen.owner();
        }

        /** The owner as /proc/net/tcp and tcp6 tell it: every socket of the system, read as text. */
        ListenerOwner readTablesForOwner (int port, unsigned int uid)
        {
            bool anyTable = false;
            ListenersSeen seen;

            for (const auto* path : { "/proc/net/tcp", "/proc/net/tcp6" })
            {
                std::string table;

                if (! readWhole (path, table))
                    continue;

                anyTable = true;
                noteTableListeners (table, port, uid, seen);
            }

            return anyTable ? seen.owner() : ListenerOwner::unknown;
        }
       #endif
    } // namespace

    ListenerOwner ListenersSeen::owner() const
    {
        if (ours)
            return foreign ? ListenerOwner::oursAndForeign : ListenerOwner::ours;

        return foreign ? ListenerOwner::foreign : ListenerOwner::none;
    }

    void noteTableListeners (const std::string& table, int port, unsigned int uid, ListenersSeen& seen)
    {
        std::istringstream lines (table);
        std::string line;
        std::getline (lines, line); // the heading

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

            (owner == uid ? seen.ours : seen.foreign) = true;
        }
    }

    ListenerOwner lookUpListenerOwner (int port)
    {
       #if JUCE_LINUX
        const auto uid = (unsigned int) ::getuid();

        // The kernel is asked for the listening sockets of the port alone: reading every socket of
        // a busy system from /proc takes tens of milliseconds or more, and a call looks several
        // times. The tables are the way only when the kernel does not answer.
        if (const auto owner = askKernelForOwner (port, uid); owner != ListenerOwner::unknown)
            return owner;

        return readTablesForOwner (port, uid);
       #else
        juce::ignoreUnused (port);
        return ListenerOwner::unknown;
       #endif
    }
} // namespace bridge
