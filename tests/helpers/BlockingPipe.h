#pragma once

#include <juce_core/juce_core.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>

namespace testing_support
{
    /** Opening a named pipe for reading waits for a writer, and in the tests none ever comes: work
        that returns at all never opened the pipe. Runs the work on a thread of its own and waits for
        it; the time limit is only a watchdog. Should the work be stuck in the pipe, the pipe's
        other end is opened so that it returns, and the result is false. */
    inline bool returnsWithoutOpening (const juce::File& pipe, const std::function<void()>& work, int watchdogMs = 20000)
    {
        auto running = std::async (std::launch::async, work);

        if (running.wait_for (std::chrono::milliseconds (watchdogMs)) == std::future_status::ready)
            return true;

        const int otherEnd = ::open (pipe.getFullPathName().toRawUTF8(), O_RDWR | O_NONBLOCK);

        if (otherEnd >= 0)
            ::close (otherEnd);

        running.wait();
        return false;
    }
} // namespace testing_support
