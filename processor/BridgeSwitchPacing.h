#pragma once

// When the timer acts on the AI bridge switch. Switching off happens at once. Switching on is
// tried at once when the switch asks for it; when that fails (no free local port, no secure
// random source), it is tried again only after a pause of about five seconds, and only the first
// failure of such a series is logged, so a failing bridge neither floods its 40-line log nor
// resets the display analyser at every 66 ms tick. Message thread only.
struct BridgeSwitchPacing
{
    static constexpr int retryPauseTicks = 76; // about 5 s of 66 ms ticks

    enum class Action { none, switchOn, switchOff };

    struct Decision
    {
        Action action = Action::none;
        bool logFailure = true; // a failing switch-on writes its log line
    };

    /** One timer tick: wanted is the switch, enabled what the bridge is. */
    Decision tick (bool wanted, bool enabled) noexcept
    {
        if (wanted == enabled || ! wanted)
        {
            // Settled, or switched off: the next switch-on begins a new series.
            attempting = false;
            return { wanted == enabled ? Action::none : Action::switchOff, true };
        }

        if (! attempting)
        {
            attempting = true;
            ticksSinceAttempt = 0;
            return { Action::switchOn, true };
        }

        if (++ticksSinceAttempt < retryPauseTicks)
            return { Action::none, false };

        ticksSinceAttempt = 0;
        return { Action::switchOn, false };
    }

    bool attempting = false;   // switching on failed and the switch still asks for it
    int ticksSinceAttempt = 0;
};
