#include "bridge/program/InstanceClient.h"

#include "bridge/plugin/EchoText.h"
#include "bridge/plugin/InstanceProtocol.h"
#include "bridge/program/BridgeTexts.h"
#include "bridge/program/Deadline.h"
#include "bridge/program/JsonText.h"
#include "bridge/program/Platform.h"
#include "json/BoundedJson.h"

#include <atomic>
#include <cstring>
#include <optional>
#include <system_error>
#include <thread>

namespace bridge
{
    namespace
    {
        constexpr const char* localHost = "127.0.0.1";

        // Pauses before a request is sent again after a "busy" reply: short at first, as the
        // instance frees its places within milliseconds, then longer.
        constexpr int firstBusyPauseMs = 10;
        constexpr int maxBusyPauseMs = 200;

        /** Whether the instance is known to be gone: no socket of this user listens on its port
            any more, in the network namespace it listens in. From another namespace (a sandbox
            without network) its port cannot be seen at all, which tells nothing. */
        bool isKnownGone (const Instance& instance, bool connected, ListenerOwner owner)
        {
            if (! sharesNetworkWith (instance))
                return false;

            return owner == ListenerOwner::none || owner == ListenerOwner::foreign
                || (owner == ListenerOwner::unknown && ! connected);
        }

        // A partial write is normal on a socket: keep sending until every byte is out, the peer
        // fails, or the time-out passes.
        bool sendAll (juce::StreamingSocket& socket, const juce::String& text, const Deadline& deadline)
        {
            const auto* data = text.toRawUTF8();
            const auto size = static_cast<int> (text.getNumBytesAsUTF8());
            int sent = 0;

            while (sent < size)
            {
                const auto left = deadline.millisecondsLeft();

                if (left == 0)
                    return false;

                const auto ready = socket.waitUntilReady (false, left);

                if (ready < 0)
                    return false;

                if (ready == 0)
                    continue;

                const auto n = platform::sendWithoutWaiting (socket, data + sent, size - sent);

                if (n < 0)
                    return false;

                sent += n;
            }

            return true;
        }

        enum class Received { line, timedOut, closed };

        // Collects bytes up to the first "\n"; bytes after it are ignored. Fails on time-out, when
        // the peer closes first, or when the line grows beyond the limit.
        Received receiveLine (juce::StreamingSocket& socket, const Deadline& deadline, juce::String& line)
        {
            juce::MemoryOutputStream collected (256);
            char chunk[4096];

            for (;;)
            {
                const auto left = deadline.millisecondsLeft();

                if (left == 0)
                    return Received::timedOut;

                const auto ready = socket.waitUntilReady (true, left);

                if (ready == 0)
                    return Received::timedOut;

                // Even a connection that failed is read: an instance that closes before it has read
                // the whole request resets the connection, and its reply came before the reset.
                // Readable but empty: the instance has closed its side.
                const auto n = socket.read (chunk, static_cast<int> (sizeof (chunk)), false);

                if (n <= 0)
                    return Received::closed;

                const auto* newline = static_cast<const char*> (std::memchr (chunk, '\n', static_cast<size_t> (n)));
                collected.write (chunk, static_cast<size_t> (newline != nullptr ? newline - chunk : n));

                // The limit holds for the line itself, wherever the chunk boundaries happen to fall.
                if (collected.getDataSize() > static_cast<size_t> (maxReplyBytes))
                    return Received::timedOut;

                if (newline != nullptr)
                {
                    line = decodeUtf8 (static_cast<const char*> (collected.getData()), collected.getDataSize()).trim();
                    return Received::line;
                }
            }
        }
    } // namespace

    std::vector<Instance> findLiveInstances (const juce::File& folder, int probeTimeoutMs, const ListenerOwnerLookup& ownerOf)
    {
        std::vector<Instance> live;

        for (auto& instance : readAnnouncements (folder))
        {
            // Connected first, checked second: the socket asked about is then the one that took
            // the connection, not one that might take its place in between.
            juce::StreamingSocket probe;
            const bool connected = probe.connect (localHost, instance.port, probeTimeoutMs);
            const auto owner = ownerOf (instance.port);
            probe.close();

            // A socket of this user on the port is the instance, even when a flood of connections
            // kept the probe from getting through, or another user's socket listens beside it
            // (the call is then refused, but the instance stays found).
            if ((connected && isTrusted (owner)) || owner == ListenerOwner::ours || owner == ListenerOwner::oursAndForeign)
                live.push_back (std::move (instance));
            else if (isKnownGone (instance, connected, owner))
                deleteStaleAnnouncement (instance);
        }

        return live;
    }

    std::vector<Instance> findLiveInstances()
    {
        return findLiveInstances (announcementFolder());
    }

    juce::String makeRequestLine (const juce::String& token, const juce::String& method,
                                  const juce::var& parameter, const juce::String& client)
    {
        auto* request = new juce::DynamicObject();
        request->setProperty ("token", token);
        request->setProperty ("methode", method);
        request->setProperty ("parameter", parameter);
        request->setProperty ("client", client);

        return toJson (juce::var (request), true).replace ("\n", " ") + "\n";
    }

    juce::var interpretReplyLine (const juce::String& line, juce::String& error)
    {
        // The port came from a file any local program can write: the reply is outside input.
        const auto reply = readBoundedJson (line).value;

        if (static_cast<bool> (reply.getProperty ("ok", false)))
        {
            error.clear();
            return reply.getProperty ("ergebnis", {});
        }

        // An empty message would read as success to every caller, so it counts as unknown too.
        error = valueText (reply.getProperty ("fehler", {}));

        if (error.isEmpty())
            error = texts::unknownError;

        return {};
    }

    bool isBusyReply (const juce::String& line)
    {
        return static_cast<bool> (readBoundedJson (line).value.getProperty (busyKey, false));
    }

    juce::var sendRequest (int port, const juce::String& token, const juce::String& method,
                           const juce::var& parameter, const juce::String& client, int timeoutMs,
                           juce::String& error, bool* connected, const ListenerOwnerLookup& ownerOf)
    {
        error.clear();

        if (connected != nullptr)
            *connected = false;

        const auto requestLine = makeRequestLine (token, method, parameter, client);

        // Sending and waiting for the reply share one time-out, so a request never blocks its
        // caller longer than the connect time plus the time-out. It starts once the instance is
        // reached; tries after a "busy" reply connect and wait within what is left of it.
        std::optional<Deadline> deadline;
        int pauseMs = firstBusyPauseMs;
        juce::String busyMessage; // the instance's "busy" text, once it gave one

        // Once the instance has said "busy", a later try that runs out of time ends with that message.
        const auto fail = [&] (const juce::String& message) -> juce::var
        {
            const bool outOfTime = deadline && deadline->millisecondsLeft() == 0;
            error = busyMessage.isNotEmpty() && outOfTime ? busyMessage : message;
            return {};
        };

        for (;;)
        {
            // The token goes only to a port that sockets of this user alone listen on: after an
            // instance died, another user's program may hold its port, and with nobody listening
            // there is no instance to send it to. The owner is asked before connecting, because
            // an instance gives a connection that stays silent up to newcomers, and asking may
            // take a while on a busy system; the line then goes out the moment the connection
            // stands. Should the port change hands in between, its listener was closed, and with
            // it the token that this line carries: an instance never takes a token again once its
            // listener is gone.
            if (const auto owner = ownerOf (port); ! isTrusted (owner))
                return fail (isForeignHeld (owner) ? texts::foreignListener (port) : texts::connectFailed (port));

            const auto connectTimeoutMs = juce::jmin (deadline ? deadline->millisecondsLeft() : timeoutMs, maxConnectTimeoutMs);
            juce::StreamingSocket socket;

            if (connectTimeoutMs <= 0 || ! socket.connect (localHost, port, connectTimeoutMs))
                return fail (texts::connectFailed (port));

            if (connected != nullptr)
                *connected = true;

            if (! deadline)
                deadline.emplace (timeoutMs);

            if (! sendAll (socket, requestLine, *deadline))
                return fail (texts::sendFailed);

            // Asked again while the instance works on the request: a reply counts only from a
            // port that still belongs to this user, so a stranger who took it over in between is
            // never believed.
            if (const auto owner = ownerOf (port); ! isTrusted (owner))
            {
                if (connected != nullptr)
                    *connected = false;

                return fail (isForeignHeld (owner) ? texts::foreignListener (port) : texts::connectFailed (port));
            }

            juce::String replyLine;

            switch (receiveLine (socket, *deadline, replyLine))
            {
                case Received::closed:   return fail (texts::closedWithoutReply);
                case Received::timedOut: return fail (texts::noReply);
                case Received::line:     break;
            }

            auto result = interpretReplyLine (replyLine, error);

            // The instance had no room for the connection and did nothing with the request: it
            // is sent again after a short pause while time is left; else its message stands.
            if (error.isEmpty() || ! isBusyReply (replyLine) || deadline->millisecondsLeft() <= pauseMs)
                return result;

            busyMessage = error;
            socket.close();
            juce::Thread::sleep (pauseMs);
            pauseMs = juce::jmin (2 * pauseMs, maxBusyPauseMs);
        }
    }

    std::vector<RequestOutcome> requestFromAll (const std::vector<Instance>& instances, const juce::String& method,
                                                const juce::String& client, int timeoutMs,
                                                const ListenerOwnerLookup& ownerOf, int maxAtOnce)
    {
        std::vector<RequestOutcome> outcomes (instances.size());
        std::atomic<size_t> next { 0 };

        // Each asker takes the next instance not yet asked; each request ends within its time-out.
        const auto askInTurn = [&]
        {
            for (auto i = next++; i < instances.size(); i = next++)
            {
                auto& outcome = outcomes[i];
                outcome.result = sendRequest (instances[i].port, instances[i].token, method, juce::var (new juce::DynamicObject()),
                                              client, timeoutMs, outcome.error, &outcome.connected, ownerOf);
            }
        };

        std::vector<std::thread> askers;
        const auto wanted = juce::jmin ((size_t) juce::jmax (1, maxAtOnce), instances.size());

        for (size_t i = 1; i < wanted; ++i)
        {
            try
            {
                askers.emplace_back (askInTurn);
            }
            catch (const std::system_error&)
            {
                break; // those started, and this thread, ask the rest
            }
        }

        askInTurn();

        for (auto& asker : askers)
            asker.join();

        return outcomes;
    }
} // namespace bridge
