#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace testing_support
{
    /** Polls the condition until it holds, for work on other threads (no messages are pumped).
        Returns false only when the watchdog time ran out first; the pace is only how often it looks. */
    inline bool waitUntil (const std::function<bool()>& condition, int watchdogMs = 60000, int paceMs = 1)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (watchdogMs);

        while (! condition())
        {
            if (std::chrono::steady_clock::now() > end)
                return false;

            std::this_thread::sleep_for (std::chrono::milliseconds (paceMs));
        }

        return true;
    }
} // namespace testing_support
