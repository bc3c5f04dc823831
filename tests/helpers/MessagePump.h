#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

// JUCE runs modal loops only when built for them; the plug-in is not, so the tests step the
// message queue through the same entry point JUCE's own plug-in message thread uses.
namespace juce
{
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

/** Runs the test thread's message loop (it is JUCE's message thread) until the condition holds.
    Returns false only when the watchdog time ran out first. */
inline bool pumpMessagesUntil (const std::function<bool()>& condition, int watchdogMs = 20000)
{
    // Wakes the loop regularly, so that the condition is looked at even when nothing is posted.
    struct Ticker : juce::Timer
    {
        void timerCallback() override {}
    } ticker;

    ticker.startTimer (10);
    const auto end = juce::Time::getMillisecondCounterHiRes() + watchdogMs;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounterHiRes() >= end)
            return false;

        juce::dispatchNextMessageOnSystemQueue (false);
    }

    return true;
}

/** Runs every message posted to the message thread before the call: a marker posted now runs after
    them. False only when the watchdog time ran out first. */
inline bool pumpMessagesPostedSoFar (int watchdogMs = 20000)
{
    const auto markerRan = std::make_shared<bool> (false);
    juce::MessageManager::callAsync ([markerRan] { *markerRan = true; });
    return pumpMessagesUntil ([markerRan] { return *markerRan; }, watchdogMs);
}

/** Runs the message loop for a while, for tests that vary where things land; never a wait. */
inline void pumpMessagesFor (int milliseconds)
{
    pumpMessagesUntil ([] { return false; }, milliseconds);
}
