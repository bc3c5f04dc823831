#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <string>

// Whose program listens on a local port. An announcement file names a port, but after its
// instance has died any local user may bind that port: before the token and a request go there,
// the listening socket must belong to the user the bridge program runs as.
namespace bridge
{
    enum class ListenerOwner
    {
        ours,     ///< every socket listening there belongs to this user
        foreign,  ///< another user's socket listens there
        none,     ///< no socket listens there
        unknown   ///< the system does not tell (no socket tables): trusted as before
    };

    /** Whether a reply from the port can be believed: a socket of this user listens there, or
        the system does not say. */
    inline bool isTrusted (ListenerOwner owner)
    {
        return owner == ListenerOwner::ours || owner == ListenerOwner::unknown;
    }

    /** Looks up the owner of the socket listening on 127.0.0.1 at a port. */
    using ListenerOwnerLookup = std::function<ListenerOwner (int port)>;

    /** From the text of /proc/net/tcp or /proc/net/tcp6: whether sockets listening on `port` at an
        address that takes connections to 127.0.0.1 (127.0.0.1 or any address; for IPv6 the any
        address or the mapped 127.0.0.1) are all owned by `uid`. Sets `anyListener` when at least
        one such socket is listed. */
    bool listenersOwnedBy (const std::string& table, int port, unsigned int uid, bool& anyListener);

    /** The real lookup (Linux): the kernel's socket diagnostics asked for the sockets listening
        on the port, or, where they do not answer, the owner column of /proc/net/tcp and
        /proc/net/tcp6; unknown elsewhere or when neither can be read. */
    ListenerOwner lookUpListenerOwner (int port);
} // namespace bridge
