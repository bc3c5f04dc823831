#pragma once

#include "bridge/plugin/InstanceAnnouncement.h"
#include "bridge/program/ListenerOwner.h"

#include <vector>

// The bridge program's side of the line protocol to a running instance: which announced
// instances are alive, and one request line and one reply line per TCP connection to 127.0.0.1.
namespace bridge
{
    /** Connect time-out of the liveness probe, in milliseconds. */
    constexpr int liveProbeTimeoutMs = 300;
    /** Upper bound of the connect time-out of a request, in milliseconds. */
    constexpr int maxConnectTimeoutMs = 1500;
    /** A reply line longer than this (without its newline) is abandoned. */
    constexpr int maxReplyBytes = 4 * 1024 * 1024;

    /** The announced instances in `folder` that accept a TCP connection within
        `probeTimeoutMs` on a socket of this user, or whose port a socket of this user still
        listens on (a flood may keep the connection from getting through; another user's socket
        beside it makes each call refused, not the instance gone), in folder order. Nothing is
        sent to them. An announcement is deleted only when its instance is known to be gone: it
        listens in this program's network namespace, and no socket of this user listens on its
        port (only while the file still names that instance). One whose port this program cannot
        see (another namespace, a sandbox without network) stays, and is left out. */
    std::vector<Instance> findLiveInstances (const juce::File& folder, int probeTimeoutMs = liveProbeTimeoutMs,
                                             const ListenerOwnerLookup& ownerOf = lookUpListenerOwner);

    /** findLiveInstances of the announcement folder. */
    std::vector<Instance> findLiveInstances();

    /** The request as it goes over the wire: one JSON object {token, methode, parameter, client}
        on one line, ended by a single "\n". */
    juce::String makeRequestLine (const juce::String& token, const juce::String& method,
                                  const juce::var& parameter, const juce::String& client);

    /** What a reply line means: its "ergebnis" when "ok" is true; otherwise void, with `error` set
        to the instance's "fehler" ("Unbekannter Fehler" when it gave none or the line is no JSON). */
    juce::var interpretReplyLine (const juce::String& line, juce::String& error);

    /** Whether a reply line says the instance had no room for the connection yet ("belegt"). */
    bool isBusyReply (const juce::String& line);

    /** One request to the instance on 127.0.0.1:`port`. Connects within min(`timeoutMs`, 1500 ms),
        then sends the request line and waits for the reply line within `timeoutMs` (both together).
        A "busy" reply is tried again on a new connection while the time-out lasts.
        The owner of the listening socket (`ownerOf`) is asked before connecting, so that the line
        goes out as soon as the connection stands, and again once it went out: nothing is sent
        to a port that sockets of this user alone are not confirmed to listen on, and no reply
        from one is believed. Returns the instance's result with `error` empty; on any failure returns void with `error` set to a German
        message. Never throws; the connection is closed on return. When `connected` is given, it tells whether the instance was reached
        (so that a failure can say the instance is there but its answer failed). */
    juce::var sendRequest (int port, const juce::String& token, const juce::String& method,
                           const juce::var& parameter, const juce::String& client, int timeoutMs,
                           juce::String& error, bool* connected = nullptr,
                           const ListenerOwnerLookup& ownerOf = lookUpListenerOwner);

    /** What one request brought: its result, or void with a German `error`; `connected` tells
        whether the instance was reached. */
    struct RequestOutcome
    {
        juce::var result;
        juce::String error;
        bool connected = false;
    };

    /** Sends the same request with an empty parameter object (sendRequest) to every instance
        at once, so that the whole takes as long as the slowest of them rather than their sum; at
        most `maxAtOnce` are under way together. Where the system gives no further thread, the rest are asked in turn. Returns
        the outcomes in the order of `instances`. */
    std::vector<RequestOutcome> requestFromAll (const std::vector<Instance>& instances, const juce::String& method,
                                                const juce::String& client, int timeoutMs,
                                                const ListenerOwnerLookup& ownerOf = lookUpListenerOwner,
                                                int maxAtOnce = 64);
} // namespace bridge
