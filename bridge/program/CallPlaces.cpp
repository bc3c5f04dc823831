/*
 * Counts, per port, the calls that hold a place at an instance, and lets a call wait for a free
 * place there. CallTicket takes and gives back at most one place, changing the shared count under
 * the places' mutex and waking waiters through the condition variable. CallPlace enters through
 * its ticket when it is built and leaves when it is destroyed, keeping the time left for the rest
 * of the request.
 */
#include "bridge/program/CallPlaces.h"

#include "bridge/program/Deadline.h"

#include <chrono>

namespace bridge
{
    int CallPlaces::takenAt (int port) const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        const auto found = taken.find (port);
        return found != taken.end() ? found->second : 0;
    }

    CallTicket::CallTicket (std::shared_ptr<CallPlaces> p) : places (std::move (p)) {}

    CallTicket::~CallTicket()
    {
        leave();
    }

    bool CallTicket::enter (int port, int timeoutMs)
    {
        std::unique_lock<std::mutex> lock (places->mutex);
        // Any place still held is given back first, so a second enter cannot hold two places at
        // once.
        giveBackLocked();

        // A negative time-out counts as zero, so the wait only checks the condition once.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds (juce::jmax (0, timeoutMs));
        const auto free = [&] { return cancelled || places->taken[port] < CallPlaces::perInstance; };

        // Being cancelled ends the wait as a failure, even when a place happens to be free.
        if (! places->placeFreed.wait_until (lock, until, free) || cancelled)
        {
            // The wait condition reads taken[port] through operator[], which adds a zero entry;
            // removing it keeps ports without places out of the map.
            if (places->taken[port] == 0)
                places->taken.erase (port);

            return false;
        }

        ++places->taken[port];
        heldPort = port;
        return true;
    }

    void CallTicket::leave()
    {
        const std::lock_guard<std::mutex> lock (places->mutex);
        giveBackLocked();
    }

    void CallTicket::cancel()
    {
        const std::lock_guard<std::mutex> lock (places->mutex);
        cancelled = true;
        giveBackLocked();
        places->placeFreed.notify_all(); // a wait of this call ends too
    }

    bool CallTicket::isCancelled() const
    {
        const std::lock_guard<std::mutex> lock (places->mutex);
        return cancelled;
    }

    void CallTicket::giveBackLocked()
    {
        if (heldPort < 0)
            return;

        // The port's entry is removed once its count reaches zero, as takenAt reports 0 for a
        // missing port.
        if (--places->taken[heldPort] <= 0)
            places->taken.erase (heldPort);

        heldPort = -1;
        places->placeFreed.notify_all();
    }

    CallPlace::CallPlace (CallTicket* t, int port, int timeoutMs) : ticket (t), leftMs (timeoutMs)
    {
        // Without a ticket, taken stays true and leftMs keeps the whole time-out.
        if (ticket == nullptr)
            return;

        const Deadline wait (timeoutMs);
        taken = ticket->enter (port, timeoutMs);
        // The time spent waiting comes off the time-out: for example, 1000 ms with 300 ms of
        // waiting leaves 700.
        leftMs = wait.millisecondsLeft();
    }

    CallPlace::~CallPlace()
    {
        if (ticket != nullptr && taken)
            ticket->leave();
    }
} // namespace bridge
