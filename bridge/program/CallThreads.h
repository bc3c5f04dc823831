#pragma once

#include "bridge/program/CallPlaces.h"
#include "bridge/program/LineWriter.h"

#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace bridge
{
    /** Runs the messages that wait for an instance (tool calls) each on a thread of its own, so
        that a frozen instance holds up neither the other instances nor the replies the server
        gives itself. Each reply line is written as soon as it is ready, in whatever order the
        calls end; the client matches them by id.

        Starting a call never waits: the thread that reads the client's messages must stay free
        for "initialize", "ping", "tools/list" and cancellations. Calls to one instance beyond its
        places (CallPlaces) wait on their own threads; a call beyond maxThreads, or one whose
        thread the system refuses, is answered at once with its refusal. */
    class CallThreads
    {
    public:
        /** Call threads alive at most, cancelled ones that still wait for their instance included. */
        static constexpr int maxThreads = 256;

        /** How a call's thread is started; tests stand in a system that refuses new threads. */
        using ThreadStarter = std::function<std::thread (std::function<void()>)>;
        static std::thread startThread (std::function<void()> body);

        explicit CallThreads (LineWriter& writer, ThreadStarter starter = startThread);

        /** Waits for every call under way (each ends at its own deadline). */
        ~CallThreads();

        /** Runs `makeReply` on its own thread with the call's ticket for the instance places and
            writes its reply line, unless it is empty or the call was cancelled. `idKey` names the
            call for cancel() (the JSON text of its id; empty for a batch). When the call cannot
            run, the line `makeRefusal` makes of the reason is written instead, at once. */
        void start (const juce::String& idKey,
                    std::function<juce::String (std::shared_ptr<CallTicket>)> makeReply,
                    std::function<juce::String (const juce::String& reason)> makeRefusal);

        /** The client cancelled the call(s) with this id: each gives its place up at once and
            its reply is never written. An id of no call under way is ignored. */
        void cancel (const juce::String& idKey);

        /** Returns once every call started so far has ended. */
        void waitForAll();

        /** The shared places of the calls' instances. */
        const CallPlaces& places() const { return *sharedPlaces; }

    private:
        struct Call
        {
            std::thread thread;
            juce::String idKey;
            std::shared_ptr<CallTicket> ticket;
            bool ended = false;
        };

        void end (Call& call);
        void joinEndedCalls (std::unique_lock<std::mutex>& lock);

        LineWriter& writer;
        ThreadStarter starter;
        std::shared_ptr<CallPlaces> sharedPlaces = std::make_shared<CallPlaces>();
        std::mutex mutex;
        std::condition_variable callEnded;
        std::list<Call> calls;
        int alive = 0; ///< calls whose thread runs (or is being started)

        JUCE_DECLARE_NON_COPYABLE (CallThreads)
    };
} // namespace bridge
