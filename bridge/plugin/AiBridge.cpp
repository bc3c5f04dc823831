#include "bridge/plugin/AiBridge.h"

#include "bridge/plugin/BridgeTexts.h"
#include "bridge/plugin/InstanceProtocol.h"
#include "bridge/plugin/SocketLines.h"
#include "bridge/plugin/SystemRandom.h"

#include <juce_events/juce_events.h>

namespace
{
    constexpr int tokenBytes = 24;
    constexpr int instanceIdBytes = 4;
    constexpr int stopTimeoutMs = 4000;
    constexpr int acceptWaitMs = 100;
    constexpr int answerTimeoutMs = 15000;
    constexpr int answerWaitSliceMs = 50;
    constexpr int replyTimeoutMs = 3000;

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
    };
} // namespace

AiBridge::AiBridge (GlanzwerkProcessor& owner)
    : juce::Thread ("Glanzwerk KI-Bruecke"),
      post ([] (std::function<void()> call) { juce::MessageManager::callAsync (std::move (call)); }),
      processor (owner),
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
    if (! socket->createListener (0, "127.0.0.1") || ! bridge::makeListenerNonBlocking (*socket))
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
void AiBridge::run()
{
    while (! threadShouldExit())
    {
        if (listener == nullptr)
            return;

        const auto ready = listener->waitUntilReady (true, acceptWaitMs);

        if (ready < 0)
        {
            wait (20);
            continue;
        }

        if (ready == 0)
            continue;

        // Null when the client gave up between the readiness check and the accept.
        if (std::unique_ptr<juce::StreamingSocket> connection { listener->waitForNextConnection() })
            serve (*connection);
    }
}

void AiBridge::serve (juce::StreamingSocket& connection)
{
    const auto stopRequested = [this] { return threadShouldExit(); };

    bridge::LineReadOptions options;
    options.stopRequested = stopRequested;
    options.anotherClientWaiting = [this] { return bridge::hasPendingConnection (*listener); };

    std::string lineBytes;

    if (! bridge::readLine (connection, lineBytes, options))
        return;

    const auto reply = [&] (const juce::String& replyText)
    {
        bridge::writeLine (connection, replyText, replyTimeoutMs, stopRequested);
    };

    auto check = bridge::interpretRequestLine (lineBytes, token);

    if (! check.accepted)
    {
        reply (bridge::makeFailureReply (check.error));
        return;
    }

    auto job = std::make_shared<Job>();

    post ([self = this, job, request = std::move (check.request), weakAlive = std::weak_ptr<bool> (alive)]
          {
              const auto stillAlive = weakAlive.lock();

              if (stillAlive == nullptr || ! *stillAlive)
                  job->error = bridge::text (bridge::texts::closing);
              else
                  job->result = self->handleRequest (request.method, request.parameter, request.client, job->error);

              job->done.signal();
          });

    const auto start = juce::Time::getMillisecondCounterHiRes();

    while (! threadShouldExit() && juce::Time::getMillisecondCounterHiRes() - start <= answerTimeoutMs)
    {
        if (job->done.wait (answerWaitSliceMs))
        {
            reply (job->error.isNotEmpty() ? bridge::makeFailureReply (job->error)
                                           : bridge::makeSuccessReply (job->result));
            return;
        }
    }

    // Too slow, or switching off: the call still runs later and its result is dropped.
    reply (bridge::makeFailureReply (bridge::text (bridge::texts::noAnswer)));
}
