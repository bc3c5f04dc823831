#pragma once

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>

namespace bridge
{
    /** The places for tool calls at each instance: at most `perInstance` calls talk to one
        instance at a time and the others wait for a place, so that a client cannot pile
        connections onto an instance that does not answer, while calls to other instances
        never wait behind them. Shared by the calls of one server loop; any thread. */
    class CallPlaces
    {
    public:
        static constexpr int perInstance = 32;

        /** Calls holding a place at the instance on `port` now. */
        int takenAt (int port) const;

    private:
        friend class CallTicket;

        mutable std::mutex mutex;
        std::condition_variable placeFreed;
        std::map<int, int> taken; ///< port -> places taken; ports without any are left out
    };

    /** One call's hold on the places: at most one place at a time. The client may cancel the
        call at any moment; it then gives its place up at once (its request to the instance may
        still be under way, but no longer counts) and takes no new one. */
    class CallTicket
    {
    public:
        explicit CallTicket (std::shared_ptr<CallPlaces> places);
        ~CallTicket();

        /** Waits until the call has a place at the instance on `port`; false when the call is
            cancelled or `timeoutMs` passed first. */
        bool enter (int port, int timeoutMs);

        /** Gives the place back, when the call holds one. */
        void leave();

        /** The client no longer wants the reply: the place is given up and a wait for one ends. */
        void cancel();
        bool isCancelled() const;

    private:
        void giveBackLocked();

        std::shared_ptr<CallPlaces> places;
        int heldPort = -1;      ///< guarded by the places' mutex
        bool cancelled = false; ///< guarded by the places' mutex

        CallTicket (const CallTicket&) = delete;
        CallTicket& operator= (const CallTicket&) = delete;
    };

    /** A place taken for one request and given back when it goes out of scope. Without a ticket
        (a server used on its own, not by the server loop) no place is needed. */
    class CallPlace
    {
    public:
        /** Waits for a place within `timeoutMs`; millisecondsLeft() is what is left of it then. */
        CallPlace (CallTicket* ticket, int port, int timeoutMs);
        ~CallPlace();

        bool isTaken() const { return taken; }
        int millisecondsLeft() const { return leftMs; }

    private:
        CallTicket* ticket;
        bool taken = true;
        int leftMs;

        CallPlace (const CallPlace&) = delete;
        CallPlace& operator= (const CallPlace&) = delete;
    };
} // namespace bridge
