#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace testing_support
{
    /** Holds each thread that passes it until the test releases it: work that does not return (a
        read that nothing interrupts, a thread a busy machine does not let run) for as long as the
        test needs. */
    class HeldGate
    {
    public:
        /** Waits here until released; waitUntilEntered sees that a thread has come. */
        void pass()
        {
            std::unique_lock<std::mutex> lock (mutex);
            entered = true;
            changed.notify_all();
            changed.wait (lock, [this] { return released; });
        }

        /** False only when the watchdog time ran out before a thread came. */
        bool waitUntilEntered (int watchdogMs = 20000)
        {
            std::unique_lock<std::mutex> lock (mutex);
            return changed.wait_for (lock, std::chrono::milliseconds (watchdogMs), [this] { return entered; });
        }

        void release()
        {
            const std::lock_guard<std::mutex> lock (mutex);
            released = true;
            changed.notify_all();
        }

        bool isReleased()
        {
            const std::lock_guard<std::mutex> lock (mutex);
            return released;
        }

    private:
        std::mutex mutex;
        std::condition_variable changed;
        bool entered = false, released = false;
    };
} // namespace testing_support
