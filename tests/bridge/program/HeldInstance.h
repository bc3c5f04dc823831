#pragma once

#include "bridge/plugin/InstanceAnnouncement.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A stand-in for an instance that takes every connection at once, side by side, reads its
// request line and then holds it, unanswered, until the test releases them all: a latch for
// calls that must still be under way while the test looks at something else.
class HeldInstance
{
public:
    /** `replyLine` (with its "\n") answers every request once released. */
    explicit HeldInstance (std::string replyLine);
    ~HeldInstance();

    int port() const { return listeningPort; }

    /** The record a tool call would use for this instance. */
    bridge::Instance instance (const juce::String& id) const;

    /** Request lines read so far (and held while not released). */
    int requests() const;

    /** Those lines, without their "\n", in the order they came. */
    std::vector<std::string> lines() const;

    /** Waits until this many request lines have come; false when the watchdog time ran out first. */
    bool waitUntilRequests (int count, int watchdogMs = 60000) const;

    /** Answers every request held, and from now on every request as soon as it is read. */
    void release();

private:
    void run();

    const std::string reply;
    int listenFd = -1;
    int listeningPort = 0;
    std::atomic<bool> released { false }, stopping { false };
    mutable std::mutex mutex;
    mutable std::condition_variable requestRead;
    std::vector<std::string> received; ///< guarded by mutex
    std::thread thread;
};
