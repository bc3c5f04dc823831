#include "bridge/program/CallThreads.h"

namespace bridge
{
    CallThreads::CallThreads (LineWriter& w) : writer (w) {}

    CallThreads::~CallThreads()
    {
        waitForAll();
    }

    void CallThreads::start (std::function<juce::String()> makeReply)
    {
        std::unique_lock<std::mutex> lock (mutex);
        callEnded.wait (lock, [this] { return underWay < maxCallsUnderWay; });
        joinEndedCalls (lock);

        ++underWay;
        auto& call = calls.emplace_back();

        call.thread = std::thread ([this, &call, makeReply = std::move (makeReply)]
        {
            const auto reply = makeReply();

            if (reply.isNotEmpty())
                writer.write (reply);

            const std::lock_guard<std::mutex> ended (mutex);
            call.ended = true;
            --underWay;
            callEnded.notify_all();
        });
    }

    void CallThreads::waitForAll()
    {
        std::unique_lock<std::mutex> lock (mutex);
        callEnded.wait (lock, [this] { return underWay == 0; });
        joinEndedCalls (lock);
    }

    void CallThreads::joinEndedCalls (std::unique_lock<std::mutex>& lock)
    {
        // An ended call's thread only has to leave its last lock: joining it is quick, but is
        // done without holding the lock it needs for that.
        std::list<Call> ended;

        for (auto it = calls.begin(); it != calls.end();)
        {
            const auto next = std::next (it);

            if (it->ended)
                ended.splice (ended.end(), calls, it);

            it = next;
        }

        lock.unlock();

        for (auto& call : ended)
            call.thread.join();

        lock.lock();
    }
} // namespace bridge
