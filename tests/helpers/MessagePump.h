#pragma once

#include <juce_events/juce_events.h>

#include <functional>

// JUCE runs modal loops only when built for them; the plug-in is not, so the tests step the
// message queue through the same entry point JUCE's own plug-in message thread uses.
namespace juce
{
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

/** Runs the test thread's message loop (it is JUCE's message thread) until the condition holds
    or the time is up. Returns whether the condition held. */
inline bool pumpMessagesUntil (const std::function<bool()>& condition, int timeoutMs)
{
    // Wakes the loop regularly, so that the condition is looked at even when nothing is posted.
    struct Ticker : juce::Timer
    {
        void timerCallback() override {}
    } ticker;

    ticker.startTimer (10);
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounterHiRes() >= end)
            return false;

        juce::dispatchNextMessageOnSystemQueue (false);
    }

    return true;
}

inline void pumpMessagesFor (int milliseconds)
{
    pumpMessagesUntil ([] { return false; }, milliseconds);
}
