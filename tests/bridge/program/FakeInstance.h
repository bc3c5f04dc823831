#pragma once

#include "bridge/plugin/InstanceAnnouncement.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A stand-in for a running plug-in instance: listens on 127.0.0.1 at a port the system chooses and
// handles one connection at a time, as the real instance does, following a script.
class FakeInstance
{
public:
    enum class Behaviour
    {
        answer,           // read the request line, send what the script returns, close
        hang,             // read the request line, then keep the connection open and stay silent
        closeWithoutReply, // read the request line, close without a word
        neverRead,        // accept and hold the connection without reading anything
        busyWhenSilent    // like answer, but a connection whose first byte does not come within
                          // silentLimitMs hears "busy" and is closed, as an instance pushes a
                          // silent connection out when newcomers crowd it
    };

    static constexpr int silentLimitMs = 50;

    /** The raw bytes sent back for a request line (without its "\n"). */
    using Script = std::function<std::string (const std::string& requestLine)>;

    explicit FakeInstance (Behaviour behaviour, Script script = {});
    ~FakeInstance();

    /** A script that answers every request with {"ok": true, "ergebnis": result}. */
    static Script answering (const juce::var& result);

    int port() const { return listener.getBoundPort(); }

    /** The request lines received so far, without their "\n". */
    std::vector<std::string> requests() const;

    /** Connections accepted so far (liveness probes included). */
    int connections() const { return accepted.load(); }

    /** Connections that were told "busy" for their silence (busyWhenSilent). */
    int pushedOut() const { return silentPushedOut.load(); }

    /** Waits until this many connections have been served to their end (a request read and
        answered, or a probe seen closing); false when the watchdog time ran out first. Connections
        are served one at a time in the order they came. */
    bool waitUntilServed (int count, int watchdogMs = 20000) const;

    /** Waits until this many request lines have come; false when the watchdog time ran out first. */
    bool waitUntilReceived (size_t count, int watchdogMs = 20000) const;

    /** The record a tool call would use for this instance. */
    bridge::Instance instance (const juce::String& id, const juce::String& trackName = {}) const;

    static const juce::String token;

    /** An instance's reply when it had no room for the connection yet, with its "\n". */
    static const std::string busyLine;

private:
    void run();
    void serve (juce::StreamingSocket& connection);
    bool readRequestLine (juce::StreamingSocket& connection, std::string& line);
    void waitForStop();

    Behaviour behaviour;
    Script script;
    juce::StreamingSocket listener;
    std::atomic<bool> stopping { false };
    std::atomic<int> accepted { 0 };
    std::atomic<int> silentPushedOut { 0 };
    int served = 0; ///< guarded by mutex
    mutable std::condition_variable servedOrReceived;
    juce::WaitableEvent stopEvent { true };
    mutable std::mutex mutex;
    std::vector<std::string> received;
    std::thread thread;
};

/** A port on 127.0.0.1 that nobody listens on, as left behind by a crashed instance. A socket
    bound to it that never listens holds it for as long as the object lives, so that no other
    program (another test, run side by side) can take it meanwhile; connections are refused. */
class UnusedPort
{
public:
    UnusedPort();
    ~UnusedPort();

    int port() const { return number; }

private:
    int fd = -1;
    int number = 0;

    UnusedPort (const UnusedPort&) = delete;
    UnusedPort& operator= (const UnusedPort&) = delete;
};
