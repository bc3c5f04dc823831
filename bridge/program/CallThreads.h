#pragma once

#include "bridge/program/LineWriter.h"

#include <condition_variable>
#include <functional>
#include <list>
#include <mutex>
#include <thread>

namespace bridge
{
    /** Runs the messages that wait for an instance (tool calls) each on a thread of its own, so
        that a frozen instance holds up neither the other instances nor the replies the server
        gives itself. Each reply line is written as soon as it is ready, in whatever order the
        calls end; the client matches them by id. */
    class CallThreads
    {
    public:
        /** Calls under way at most; a further one waits until one of them has ended. */
        static constexpr int maxCallsUnderWay = 32;

        explicit CallThreads (LineWriter& writer);

        /** Waits for every call under way (each ends at its own deadline). */
        ~CallThreads();

        /** Runs `makeReply` on its own thread and writes its reply line, unless it is empty.
            Waits first while maxCallsUnderWay calls are under way. */
        void start (std::function<juce::String()> makeReply);

        /** Returns once every call started so far has written its reply. */
        void waitForAll();

    private:
        struct Call
        {
            std::thread thread;
            bool ended = false;
        };

        void joinEndedCalls (std::unique_lock<std::mutex>& lock);

        LineWriter& writer;
        std::mutex mutex;
        std::condition_variable callEnded;
        std::list<Call> calls;
        int underWay = 0;

        JUCE_DECLARE_NON_COPYABLE (CallThreads)
    };
} // namespace bridge
