#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <limits>

namespace ui
{
    /** Milliseconds on a steady clock; overlays take it as a member so tests can set the time. */
    using OverlayClock = std::function<double()>;

    inline OverlayClock steadyOverlayClock()
    {
        return [] { return juce::Time::getMillisecondCounterHiRes(); };
    }

    /** Guards a button that can appear under the user's pointer: a click counts only once the
        button (or what it acts on) has been on screen for delayMs, so the second half of a
        double-click, or a click aimed at what was there a moment ago, does nothing. Disarmed until
        the first restart. */
    struct ArmingDelay
    {
        explicit ArmingDelay (double delay) noexcept : delayMs (delay) {}

        /** What the button acts on has just appeared. */
        void restart (double nowMs) noexcept { shownSinceMs = nowMs; }

        bool isArmed (double nowMs) const noexcept { return nowMs - shownSinceMs >= delayMs; }

        double delayMs;
        double shownSinceMs = std::numeric_limits<double>::infinity();
    };
} // namespace ui
