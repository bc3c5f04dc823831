#include "bridge/program/CallThreads.h"

#include "bridge/program/BridgeTexts.h"

#include <system_error>
#include <vector>

namespace bridge
{
    std::thread CallThreads::startThread (std::function<void()> body)
    {
        return std::thread (std::move (body));
    }

    CallThreads::CallThreads (LineWriter& w, ThreadStarter s) : writer (w), starter (std::move (s)) {}

    CallThreads::~CallThreads()
    {
        waitForAll();
    }

    void CallThreads::start (const juce::String& idKey,
                             std::function<juce::String (std::shared_ptr<CallTicket>)> makeReply,
                             std::function<juce::String (const juce::String&)> makeRefusal)
    {
        juce::String refusal;

        {
            std::unique_lock<std::mutex> lock (mutex);
            joinEndedCalls (lock);

            if (alive >= maxThreads)
            {
                refusal = texts::tooManyCalls (maxThreads);
            }
            else
            {
                ++alive;
                auto& call = calls.emplace_back();
                call.idKey = idKey;
                call.ticket = std::make_shared<CallTicket> (sharedPlaces);

                // Started under the lock, so that the call cannot end before its thread is stored.
                try
                {
                    call.thread = starter ([this, &call, ticket = call.ticket, makeReply = std::move (makeReply)]
                    {
                        const auto reply = makeReply (ticket);

                        if (reply.isNotEmpty() && ! ticket->isCancelled())
                            writer.write (reply);

                        end (call);
                    });
                }
                catch (const std::system_error&)
                {
                    // A process limit (ulimit -u) or a lack of memory: the call is answered, not
                    // counted, and the program goes on with the next message.
                    calls.pop_back();
                    --alive;
                    refusal = texts::noThread;
                }
            }
        }

        if (refusal.isNotEmpty())
            if (const auto line = makeRefusal (refusal); line.isNotEmpty())
                writer.write (line);
    }

    void CallThreads::cancel (const juce::String& idKey)
    {
        if (idKey.isEmpty())
            return;

        std::vector<std::shared_ptr<CallTicket>> cancelled;

        {
            const std::lock_guard<std::mutex> lock (mutex);

            for (const auto& call : calls)
                if (! call.ended && call.idKey == idKey)
                    cancelled.push_back (call.ticket);
        }

        for (const auto& ticket : cancelled)
            ticket->cancel();
    }

    void CallThreads::waitForAll()
    {
        std::unique_lock<std::mutex> lock (mutex);
        callEnded.wait (lock, [this] { return alive == 0; });
        joinEndedCalls (lock);
    }

    void CallThreads::end (Call& call)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        call.ended = true;
        --alive;
        callEnded.notify_all();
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
