#include "bridge/plugin/AiBridge.h"

#include "bridge/plugin/BridgeTexts.h"
#include "bridge/plugin/InstanceProtocol.h"
#include "bridge/plugin/LineFraming.h"
#include "bridge/plugin/SocketLines.h"
#include "bridge/plugin/SystemRandom.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <vector>

namespace
{
    constexpr int tokenBytes = 24;
    constexpr int instanceIdBytes = 4;
    constexpr int stopTimeoutMs = 4000;
    constexpr int lineTimeoutMs = 3000;
    constexpr int answerTimeoutMs = 15000;
    constexpr int replyTimeoutMs = 3000;

    // The server loop waits in slices this short, and shorter while an answer is due.
    constexpr int waitSliceMs = 50;
    constexpr int answerWaitSliceMs = 1;

    // Connections whose right token has come are served side by side, and never closed to make
    // room for another: while this many are open, newcomers wait in the listener's backlog.
    constexpr int maxTokenHolders = 128;

    // Connections whose token has not come yet share a small pool of their own and a short
    // deadline: a newcomer pushes the oldest of them out, so that silent connections, however
    // many, cannot keep a request with the token from being read. Either way the connection hears
    // that the instance is busy, so that a client held up between connecting and sending tries
    // again. New connections are taken a few per turn, so that each is read at least once before
    // it can be pushed out.
    constexpr int maxWithoutToken = 64;
    constexpr int acceptsPerTurn = 64;
    constexpr int tokenTimeoutMs = 3000;

    // Reads per connection and turn, so that a fast sender cannot keep the loop from the others.
    constexpr int readChunkBytes = 16384;
    constexpr int readRoundsPerTurn = 16;

    // What a connection may hold before its token is known to be right: the token must come
    // within its first 64 KiB, and all such connections together hold at most 4 MiB beyond
    // their first 4 KiB each (which always fit, so that a request is never shut out).
    constexpr std::size_t tokenWindowBytes = 64 * 1024;
    constexpr std::size_t unvouchedBudgetBytes = 4u << 20;
    constexpr std::size_t alwaysReadBytes = 4096;

    juce::String makeInstanceId()
    {
        auto id = bridge::randomHexString (instanceIdBytes);

        // The id is no secret: should the system's source fail, any distinct value will do.
        if (id.isEmpty())
            id = juce::String::toHexString (juce::Random::getSystemRandom().nextInt()).paddedLeft ('0', 8);

        return id;
    }

    /** One request handed from the bridge thread to the message thread. Shared, so that it stays
        valid when the bridge thread has stopped waiting for it. */
    struct Job
    {
        juce::var result;
        juce::String error;
        juce::WaitableEvent done;
        std::atomic<bool> abandoned { false }; ///< the bridge thread stopped waiting for the answer
    };
} // namespace

AiBridge::AiBridge (const ProcessorFaces& owner)
    : juce::Thread ("Glanzwerk KI-Bruecke"),
      post ([] (std::function<void()> call) { juce::MessageManager::callAsync (std::move (call)); }),
      faces (owner),
      instanceId (makeInstanceId()),
      alive (std::make_shared<bool> (true))
{
}

AiBridge::~AiBridge()
{
    *alive = false;
    setEnabled (false);
}

void AiBridge::notifyChange()
{
    if (onChange != nullptr)
        onChange();
}

juce::String AiBridge::getTrackName() const
{
    const juce::ScopedLock scopedLock (lock);
    return trackName;
}

void AiBridge::setTrackName (const juce::String& newName)
{
    {
        const juce::ScopedLock scopedLock (lock);

        if (newName == trackName)
            return;

        trackName = newName;
    }

    // The file is rewritten on the message thread only, so that it never races a switch-on
    // (new token) or lands after the switch-off deleted it.
    auto rewrite = [this, weakAlive = std::weak_ptr<bool> (alive)]
    {
        const auto stillAlive = weakAlive.lock();

        if (stillAlive != nullptr && *stillAlive && enabled.load())
            writeAnnouncementFile();
    };

    if (juce::MessageManager::existsAndIsCurrentThread())
        rewrite();
    else
        post (std::move (rewrite));
}

//==============================================================================
void AiBridge::setEnabled (bool shouldBeEnabled)
{
    if (shouldBeEnabled == enabled.load())
        return;

    if (shouldBeEnabled)
        switchOn();
    else
        switchOff();

    notifyChange();
}

void AiBridge::switchOn()
{
    auto socket = std::make_unique<juce::StreamingSocket>();

    // Port 0: the system picks a free port; 127.0.0.1: only this machine can connect.
    if (! socket->createListener (0, "127.0.0.1") || ! bridge::makeNonBlocking (*socket))
    {
        if (logSwitchOnFailures)
            addLogEntry (bridge::text (bridge::texts::noLocalPort));
        return;
    }

    auto newToken = bridge::randomHexString (tokenBytes);

    if (newToken.isEmpty())
    {
        if (logSwitchOnFailures)
            addLogEntry (bridge::text (bridge::texts::noSecureToken));
        return;
    }

    listener = std::move (socket);
    port = listener->getBoundPort();
    token = newToken;
    enabled = true;
    writeAnnouncementFile();
    startThread();
    addLogEntry (bridge::text (bridge::texts::bridgeOnPrefix) + juce::String (port.load())
                 + bridge::texts::bridgeOnSuffix);
}

void AiBridge::switchOff()
{
    enabled = false;

    // The thread waits for connections in short slices, so it notices the stop quickly; the
    // listener is closed only once the thread no longer uses it.
    signalThreadShouldExit();
    stopThread (stopTimeoutMs);

    if (listener != nullptr)
        listener->close();

    listener.reset();
    deleteAnnouncementFile();
    port = 0;
    addLogEntry (bridge::text (bridge::texts::bridgeOff));
}

//==============================================================================
namespace
{
    double nowMs() { return juce::Time::getMillisecondCounterHiRes(); }

    /** One client of the server loop: it reads its line, waits for the message thread's answer,
        then writes its reply; each step with its own deadline. */
    struct Connection
    {
        std::unique_ptr<juce::StreamingSocket> socket;
        bridge::LineAccumulator line;
        double tokenDeadline = 0;
        double lineDeadline = 0;
        bool tokenSeen = false;             ///< the right token came in the line's first bytes
        std::size_t nextTokenLook = 1;      ///< look for it again once this many bytes are held
        bool heldBack = false;              ///< waits for room in the budget of unvouched bytes
        std::shared_ptr<Job> job; ///< set while the message thread works on the request
        double answerDeadline = 0;
        std::string reply;        ///< the reply's wire bytes, once there is one
        std::size_t sent = 0;
        double replyDeadline = 0;
        bool finished = false;

        bool isReading() const { return job == nullptr && reply.empty(); }

        /** Still reading and its token not seen: one of the pool that newcomers push out. */
        bool isWaitingForToken() const { return isReading() && ! tokenSeen && ! finished; }

        /** Bytes held for a line whose token has not been seen yet. */
        std::size_t unvouchedBytes() const { return isReading() && ! tokenSeen ? line.size() : 0; }

        void startReply (const juce::String& text)
        {
            line.discard();
            job.reset();
            reply = bridge::formatLine (text);
            sent = 0;
            replyDeadline = nowMs() + replyTimeoutMs;
        }

        /** Answers with the reply and closes, without waiting for a peer that does not read. */
        void replyAndClose (const juce::String& text)
        {
            startReply (text);
            replyDeadline = 0;
            sendReply();
        }

        /** Sends what the socket takes now; finished when all went out, the peer is gone or
            the time is up. */
        void sendReply()
        {
            while (sent < reply.size())
            {
                const auto n = bridge::sendSome (*socket, reply.data() + sent, reply.size() - sent);

                if (n < 0)
                    break;

                if (n == 0)
                {
                    finished = nowMs() > replyDeadline;
                    return;
                }

                sent += (std::size_t) n;
            }

            finished = true;
        }
    };
} // namespace

void AiBridge::run()
{
    // Every connection is served side by side from this one thread: a silent or dripping
    // client only ever holds its own connection, and each wait is a short slice, so a stop is
    // noticed within one slice.
    std::vector<Connection> connections;
    std::size_t unvouchedBytes = 0; // held by connections without a seen token, summed each turn
    const auto busyReply = bridge::makeBusyReply(); // made once: a flood may need it for every connection

    const auto countTokenHolders = [&connections]
    {
        return (int) std::count_if (connections.begin(), connections.end(),
                                    [] (const Connection& c) { return c.tokenSeen && ! c.finished; });
    };

    const auto acceptNewConnections = [&]
    {
        for (int accepted = 0; accepted < acceptsPerTurn; ++accepted)
        {
            // Null when nobody waits (the listener does not block).
            std::unique_ptr<juce::StreamingSocket> socket { listener->waitForNextConnection() };

            if (socket == nullptr)
                return;

            if (! bridge::makeNonBlocking (*socket))
                continue;

            Connection connection;
            connection.socket = std::move (socket);
            connection.tokenDeadline = nowMs() + tokenTimeoutMs;
            connection.lineDeadline = nowMs() + lineTimeoutMs;
            connections.push_back (std::move (connection));
        }
    };

    // The oldest connections still waiting for their token give way once the pool is over its
    // size; they hear that the instance is busy, so a client whose line came late tries again.
    const auto pushOutOldestWithoutToken = [&connections, &busyReply]
    {
        auto waiting = std::count_if (connections.begin(), connections.end(),
                                      [] (const Connection& c) { return c.isWaitingForToken(); });

        for (auto& connection : connections)
        {
            if (waiting <= maxWithoutToken)
                return;

            if (connection.isWaitingForToken())
            {
                connection.replyAndClose (busyReply);
                --waiting;
            }
        }
    };

    const auto handOver = [this] (Connection& connection)
    {
        auto check = bridge::interpretRequestLine (connection.line.getLine(), token);
        connection.line.discard();

        if (! check.accepted)
        {
            connection.startReply (bridge::makeFailureReply (check.error));
            return;
        }

        connection.tokenSeen = true;

        auto job = std::make_shared<Job>();

        post ([self = this, job, request = std::move (check.request), weakAlive = std::weak_ptr<bool> (alive)]
              {
                  const auto stillAlive = weakAlive.lock();

                  if (stillAlive == nullptr || ! *stillAlive)
                  {
                      job->error = bridge::text (bridge::texts::closing);
                      job->done.signal();
                      return;
                  }

                  self->answerRequest (
                      request.method, request.parameter, request.client,
                      [job] (const juce::var& result, const juce::String& error)
                      {
                          job->result = result;
                          job->error = error;
                          job->done.signal();
                      },
                      [job] { return ! job->abandoned.load(); });
              });

        connection.job = std::move (job);
        connection.answerDeadline = nowMs() + answerTimeoutMs;
    };

    // Without the right token in its first bytes a connection is refused as soon as that is
    // clear, at the latest once it has sent the whole token window. Looking again only when the
    // bytes held have doubled keeps a connection that drips its bytes from costing more than a
    // few passes over them.
    const auto lookForToken = [this, &unvouchedBytes] (Connection& connection)
    {
        const auto held = connection.line.size();

        if (held < connection.nextTokenLook && held < tokenWindowBytes)
            return true;

        const auto verdict = bridge::checkTokenInPrefix (connection.line.getLine(), token);

        if (verdict == bridge::TokenInPrefix::matches)
        {
            connection.tokenSeen = true;
            unvouchedBytes -= std::min (unvouchedBytes, held);
            return true;
        }

        if (verdict == bridge::TokenInPrefix::refused || held >= tokenWindowBytes)
        {
            unvouchedBytes -= std::min (unvouchedBytes, held);
            connection.startReply (bridge::makeFailureReply (bridge::text (bridge::texts::accessDenied)));
            return false;
        }

        connection.nextTokenLook = 2 * held;
        return true;
    };

    /** How many bytes the connection may read now. */
    const auto roomFor = [&unvouchedBytes] (const Connection& connection) -> std::size_t
    {
        if (connection.tokenSeen)
            return readChunkBytes;

        const auto held = connection.line.size();
        const auto budgetLeft = unvouchedBudgetBytes - std::min (unvouchedBudgetBytes, unvouchedBytes);
        const auto firstLeft = alwaysReadBytes - std::min (alwaysReadBytes, held);
        return std::min ({ (std::size_t) readChunkBytes, tokenWindowBytes - held, std::max (budgetLeft, firstLeft) });
    };

    const auto readSome = [&] (Connection& connection)
    {
        char chunk[readChunkBytes];
        connection.heldBack = false;

        for (int round = 0; round < readRoundsPerTurn; ++round)
        {
            const auto room = roomFor (connection);

            if (room == 0)
            {
                connection.heldBack = true;
                break;
            }

            const auto n = bridge::receiveSome (*connection.socket, chunk, room);

            if (n == 0)
                break;

            if (n < 0)
            {
                connection.finished = true; // closed without a line: no reply
                return;
            }

            const auto heldBefore = connection.line.size();
            const auto state = connection.line.append (chunk, (std::size_t) n);

            if (! connection.tokenSeen)
                unvouchedBytes += connection.line.size() - heldBefore;

            switch (state)
            {
                case bridge::LineAccumulator::State::complete: handOver (connection); return;
                case bridge::LineAccumulator::State::tooLong:  connection.finished = true; return;
                case bridge::LineAccumulator::State::needMore: break;
            }

            if (! connection.tokenSeen && ! lookForToken (connection))
                return;
        }

        // Without its token in time, the connection gives its place up; it hears that the
        // instance is busy, so that a client held up between connecting and sending tries again.
        if (! connection.tokenSeen && nowMs() > connection.tokenDeadline)
            connection.replyAndClose (busyReply);
        else if (nowMs() > connection.lineDeadline)
            connection.finished = true;
    };

    const auto serveTurn = [&] (Connection& connection)
    {
        if (connection.isReading())
            readSome (connection);
        else if (connection.job != nullptr)
        {
            if (connection.job->done.wait (0))
                connection.startReply (connection.job->error.isNotEmpty() ? bridge::makeFailureReply (connection.job->error)
                                                                          : bridge::makeSuccessReply (connection.job->result));
            else if (nowMs() > connection.answerDeadline)
            {
                connection.job->abandoned = true;
                connection.startReply (bridge::makeFailureReply (bridge::text (bridge::texts::noAnswer)));
            }
        }

        if (! connection.finished && ! connection.reply.empty())
            connection.sendReply();
    };

    while (! threadShouldExit() && listener != nullptr)
    {
        // While token holders fill every place, newcomers stay in the backlog and the listener
        // is not waited on (it would wake every wait at once).
        const bool room = countTokenHolders() < maxTokenHolders;
        std::vector<bridge::SocketWait> waits;
        bool answerPending = false;

        if (room)
            waits.push_back ({ listener.get(), false });

        for (auto& connection : connections)
        {
            // A connection held back would only wake the wait at once; it is tried every turn.
            if (connection.job != nullptr)
                answerPending = true;
            else if (! connection.heldBack)
                waits.push_back ({ connection.socket.get(), ! connection.reply.empty() });
        }

        // The message thread's answer is not a socket: while one is due, look in short slices.
        bridge::waitForAny (waits, answerPending ? answerWaitSliceMs : waitSliceMs);

        if (room)
            acceptNewConnections();

        unvouchedBytes = 0;

        for (const auto& connection : connections)
            unvouchedBytes += connection.unvouchedBytes();

        for (auto& connection : connections)
        {
            if (threadShouldExit())
                break;

            serveTurn (connection);
        }

        pushOutOldestWithoutToken();
        connections.erase (std::remove_if (connections.begin(), connections.end(),
                                           [] (const Connection& c) { return c.finished; }),
                           connections.end());
    }

    // Stopping: a request still waiting for the message thread hears that the plug-in does not
    // answer (one try, no waiting); every connection closes with the vector.
    for (auto& connection : connections)
    {
        if (connection.job != nullptr)
        {
            connection.job->abandoned = true;
            connection.startReply (bridge::makeFailureReply (bridge::text (bridge::texts::noAnswer)));
            connection.replyDeadline = 0;
            connection.sendReply();
        }
    }
}
