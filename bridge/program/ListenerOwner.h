#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <string>

// Whose program listens on a local port. An announcement file names a port, but after its
// instance has died any local user may bind that port: before the token and a request go there,
// the listening socket must belong to the user the bridge program runs as.
namespace bridge
{
    /** Who listens on a port at an address that takes a connection to 127.0.0.1: IPv4 on
        127.0.0.1 or 0.0.0.0, or IPv6 on the any address (unless it is IPv6 only), on
        ::ffff:0.0.0.0 or on ::ffff:127.0.0.1. */
    enum class ListenerOwner
    {
        ours,           ///< every such socket belongs to this user
        foreign,        ///< only other users' sockets: no instance of this user listens there
        oursAndForeign, ///< a socket of this user and another user's beside it
        none,           ///< no socket listens there
        unknown         ///< the system does not tell (no socket tables): trusted as before
    };

    /** Whether a reply from the port can be believed and a token sent there: only sockets of this
        user listen there, or the system does not say. */
    inline bool isTrusted (ListenerOwner owner)
    {
        return owner == ListenerOwner::ours || owner == ListenerOwner::unknown;
    }

    /** Whether another user's socket listens there. */
    inline bool isForeignHeld (ListenerOwner owner)
    {
        return owner == ListenerOwner::foreign || owner == ListenerOwner::oursAndForeign;
    }

    /** Looks up the owner of the socket listening on 127.0.0.1 at a port. */
    using ListenerOwnerLookup = std::function<ListenerOwner (int port)>;

    /** The listeners one look at the system's socket tables found, collected over the tables. */
    struct ListenersSeen
    {
        bool ours = false;
        bool foreign = false;

        ListenerOwner owner() const;
    };

    /** From the text of /proc/net/tcp or /proc/net/tcp6: notes in `seen` whether sockets of `uid`
        and of other users listen on `port` at an address that takes connections to 127.0.0.1.
        The tables do not tell whether a socket on the IPv6 any address is IPv6 only: it counts. */
    void noteTableListeners (const std::string& table, int port, unsigned int uid, ListenersSeen& seen);

    /** The real lookup (Linux): the kernel's socket diagnostics asked for the sockets listening
        on the port, or, where they do not answer, the owner column of /proc/net/tcp and
        /proc/net/tcp6; unknown elsewhere or when neither can be read. */
    ListenerOwner lookUpListenerOwner (int port);
} // namespace bridge
