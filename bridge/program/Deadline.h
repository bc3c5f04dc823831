#pragma once

#include <juce_core/juce_core.h>

namespace bridge
{
    /** Milliseconds left of a time-out of `timeoutMs` that started at `startMs`, both read from
        juce::Time::getMillisecondCounter. That counter is 32 bits wide and wraps after 49.7 days,
        so only the elapsed difference is compared, never the raw counter values. */
    inline int millisecondsLeft (juce::uint32 startMs, juce::uint32 nowMs, int timeoutMs) noexcept
    {
        const juce::uint32 elapsed = nowMs - startMs; // unsigned arithmetic stays right across a wrap

        if (timeoutMs <= 0 || elapsed >= static_cast<juce::uint32> (timeoutMs))
            return 0;

        return timeoutMs - static_cast<int> (elapsed);
    }

    /** A time-out running on the millisecond counter from the moment it is made. */
    class Deadline
    {
    public:
        explicit Deadline (int timeoutMs) noexcept
            : startMs (juce::Time::getMillisecondCounter()), durationMs (timeoutMs) {}

        int millisecondsLeft() const noexcept
        {
            return bridge::millisecondsLeft (startMs, juce::Time::getMillisecondCounter(), durationMs);
        }

    private:
        juce::uint32 startMs;
        int durationMs;
    };
} // namespace bridge
