#pragma once

#include "processor/GlanzwerkProcessor.h"

#include <chrono>
#include <thread>

namespace testing_support
{
    /** Waits until the reference analysis that loadReference started has ended (with a curve or an
        error). The analysis runs on its own thread and needs no message loop. Returns false only
        when the watchdog time ran out first. */
    inline bool waitForReference (const GlanzwerkProcessor& processor, int watchdogMs = 60000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (watchdogMs);

        while (processor.referenceLoading.load())
        {
            if (std::chrono::steady_clock::now() > end)
                return false;

            std::this_thread::sleep_for (std::chrono::milliseconds (5)); // the polling pace; nothing depends on it
        }

        return true;
    }
} // namespace testing_support
