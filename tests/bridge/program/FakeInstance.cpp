#include "FakeInstance.h"

#include "bridge/program/Platform.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>

namespace
{
    // Sends everything unless the client goes away; never raises SIGPIPE in the test process.
    void sendAll (juce::StreamingSocket& connection, const std::string& bytes)
    {
        size_t sent = 0;

        // A client that stops reading for two seconds ends the send with the rest of the bytes
        // unsent.
        while (sent < bytes.size() && connection.waitUntilReady (false, 2000) > 0)
        {
            const auto n = bridge::platform::sendWithoutWaiting (connection, bytes.data() + sent,
                                                                 static_cast<int> (bytes.size() - sent));
            // Short sends are counted and the loop continues; a negative count means the
            // connection is gone.
            if (n < 0)
                return;

            sent += static_cast<size_t> (n);
        }
    }
} // namespace

const juce::String FakeInstance::token = "0123456789abcdef0123456789abcdef0123456789abcdef";
const std::string FakeInstance::busyLine = R"({"ok": false, "fehler": "Instanz ausgelastet – Anfrage bitte wiederholen", "belegt": true})" "\n";

FakeInstance::FakeInstance (Behaviour b, Script s)
    : behaviour (b), script (std::move (s))
{
    // Port 0 lets the system pick a free port.
    if (! listener.createListener (0, "127.0.0.1"))
        throw std::runtime_error ("fake instance cannot listen");

    thread = std::thread ([this] { run(); });
}

FakeInstance::~FakeInstance()
{
    // stopping is set before the signal so that a serve released from waitForStop returns into a
    // loop that then ends.
    stopping = true;
    stopEvent.signal();
    listener.close();
    thread.join();
}

FakeInstance::Script FakeInstance::answering (const juce::var& result)
{
    return [result] (const std::string&)
    {
        // The var holds the object by reference count. The JSON is written on one line and then
        // closed with a newline, as a reply line must be.
        auto* reply = new juce::DynamicObject();
        reply->setProperty ("ok", true);
        reply->setProperty ("ergebnis", result);
        return juce::JSON::toString (juce::var (reply), true).toStdString() + "\n";
    };
}

std::vector<std::string> FakeInstance::requests() const
{
    std::lock_guard<std::mutex> lock (mutex);
    return received;
}

UnusedPort::UnusedPort()
{
    // Without SO_REUSEADDR, which would let a later socket share the port.
    fd = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    socklen_t length = sizeof (address);

    // The socket is bound but never listens, so it holds the port number without accepting
    // anything on it.
    if (fd < 0 || ::bind (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0
        || ::getsockname (fd, reinterpret_cast<sockaddr*> (&address), &length) != 0)
        throw std::runtime_error ("no port to hold");

    number = (int) ntohs (address.sin_port);
}

UnusedPort::~UnusedPort()
{
    ::close (fd);
}

bridge::Instance FakeInstance::instance (const juce::String& id, const juce::String& trackName) const
{
    bridge::Instance result;
    result.id = id;
    result.trackName = trackName;
    result.token = token;
    result.port = port();
    return result;
}

void FakeInstance::run()
{
    while (! stopping)
    {
        std::unique_ptr<juce::StreamingSocket> connection (listener.waitForNextConnection());

        // This happens once the listener is closed; the loop then checks stopping again.
        if (connection == nullptr)
            continue;

        ++accepted;
        serve (*connection);

        {
            std::lock_guard<std::mutex> lock (mutex);
            ++served;
        }

        servedOrReceived.notify_all();
    }
}

bool FakeInstance::waitUntilServed (int count, int watchdogMs) const
{
    std::unique_lock<std::mutex> lock (mutex);
    return servedOrReceived.wait_for (lock, std::chrono::milliseconds (watchdogMs), [&] { return served >= count; });
}

bool FakeInstance::waitUntilReceived (size_t count, int watchdogMs) const
{
    std::unique_lock<std::mutex> lock (mutex);
    return servedOrReceived.wait_for (lock, std::chrono::milliseconds (watchdogMs), [&] { return received.size() >= count; });
}

void FakeInstance::serve (juce::StreamingSocket& connection)
{
    if (behaviour == Behaviour::neverRead)
        return waitForStop();

    // A return of 0 means nothing arrived within silentLimitMs. An error falls through to the
    // read, which then fails.
    if (behaviour == Behaviour::busyWhenSilent && connection.waitUntilReady (true, silentLimitMs) == 0)
    {
        ++silentPushedOut;
        sendAll (connection, busyLine);
        return;
    }

    std::string line;

    if (! readRequestLine (connection, line))
        return; // a liveness probe, or a client that gave up

    {
        std::lock_guard<std::mutex> lock (mutex);
        received.push_back (line);
    }

    servedOrReceived.notify_all();

    if (behaviour == Behaviour::hang)
        return waitForStop();

    // Without a script, the request is recorded but the connection closes unanswered.
    if ((behaviour == Behaviour::answer || behaviour == Behaviour::busyWhenSilent) && script)
    {
        sendAll (connection, script (line));
    }
}

bool FakeInstance::readRequestLine (juce::StreamingSocket& connection, std::string& line)
{
    char chunk[65536];
    const auto start = juce::Time::getMillisecondCounter();

    // The subtraction is unsigned, so it gives the elapsed time even across a counter wrap.
    while (! stopping && juce::Time::getMillisecondCounter() - start < 10000) // a watchdog for clients that never finish their line
    {
        const auto ready = connection.waitUntilReady (true, 50);

        if (ready < 0)
            return false;

        // The 50 ms waits let a stop be noticed quickly.
        if (ready == 0)
            continue;

        const auto n = connection.read (chunk, static_cast<int> (sizeof (chunk)), false);

        if (n <= 0)
            return false;

        line.append (chunk, static_cast<size_t> (n));
        const auto newline = line.find ('\n');

        if (newline != std::string::npos)
        {
            // Bytes after the first newline are dropped.
            line.resize (newline);
            return true;
        }
    }

    return false;
}

void FakeInstance::waitForStop()
{
    // A time-out of -1 waits until the destructor signals.
    stopEvent.wait (-1);
}
