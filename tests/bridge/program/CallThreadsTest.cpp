#include "bridge/program/CallThreads.h"

#include <gtest/gtest.h>

#include <future>
#include <sstream>
#include <system_error>

// The threads of the tool calls and the places at each instance: a call that cannot have a thread
// is answered and the program goes on; calls beyond an instance's places wait, and a cancelled
// call gives its place up or stops waiting.
namespace
{
    juce::StringArray linesOf (const std::ostringstream& out)
    {
        juce::StringArray lines;
        lines.addLines (juce::String (out.str()).trimEnd());
        return lines;
    }

    juce::String refusal (const juce::String& reason) { return "abgelehnt: " + reason; }

    /** A reply that comes only once the test opens the gate. */
    struct Gate
    {
        std::promise<void> opened;
        std::shared_future<void> open = opened.get_future().share();
    };
} // namespace

TEST (CallThreads, ACallWhoseThreadTheSystemRefusesIsAnsweredAtOnceAndTheNextOneRuns)
{
    std::ostringstream out;
    bridge::LineWriter writer (out);
    int refusals = 1;

    // The first start fails as under a process limit (ulimit -u), the second succeeds.
    bridge::CallThreads calls (writer, [&refusals] (std::function<void()> body)
    {
        if (refusals-- > 0)
            throw std::system_error (std::make_error_code (std::errc::resource_unavailable_try_again));

        return std::thread (std::move (body));
    });

    calls.start ("1", [] (auto) { return juce::String ("antwort 1"); }, refusal);
    EXPECT_EQ (linesOf (out), juce::StringArray ("abgelehnt: Anfrage nicht gestartet: das System erlaubt gerade keinen weiteren Thread"))
        << "the refusal is written at once, before any other call ran";

    calls.start ("2", [] (auto) { return juce::String ("antwort 2"); }, refusal);
    calls.waitForAll(); // returns: the refused call is not counted as under way
    EXPECT_EQ (linesOf (out)[1], "antwort 2");
}

TEST (CallThreads, BeyondTheThreadLimitACallIsRefusedAtOnce)
{
    std::ostringstream out;
    bridge::LineWriter writer (out);
    bridge::CallThreads calls (writer);
    Gate gate;

    for (int i = 0; i < bridge::CallThreads::maxThreads; ++i)
        calls.start (juce::String (i), [open = gate.open] (auto) { open.wait(); return juce::String ("spaet"); }, refusal);

    calls.start ("x", [] (auto) { return juce::String ("nie"); }, refusal);
    EXPECT_EQ (linesOf (out), juce::StringArray ("abgelehnt: zu viele gleichzeitige Anfragen (hoechstens 256 auf einmal) - "
                                                 "bitte erst Antworten abwarten"));

    gate.opened.set_value();
    calls.waitForAll();
    EXPECT_EQ (linesOf (out).size(), bridge::CallThreads::maxThreads + 1);
}

TEST (CallThreads, ACancelledCallGivesItsPlaceUpStopsWaitingAndItsReplyIsDropped)
{
    std::ostringstream out;
    bridge::LineWriter writer (out);
    bridge::CallThreads calls (writer);
    constexpr int port = 40000, places = bridge::CallPlaces::perInstance, watchdogMs = 120000;
    Gate gate;
    std::promise<bool> waiterEntered;
    auto waiterResult = waiterEntered.get_future();

    // Every place taken, by calls that hold it until the gate opens.
    std::atomic<int> holding { 0 };

    for (int i = 1; i <= places; ++i)
        calls.start (juce::String (i), [&holding, open = gate.open] (std::shared_ptr<bridge::CallTicket> ticket)
        {
            const bridge::CallPlace place (ticket.get(), port, watchdogMs);
            ++holding;
            open.wait();
            return juce::String ("gehalten");
        }, refusal);

    while (holding.load() < places)
        std::this_thread::yield();

    // One more waits for a place; cancelled, it stops waiting although no place came free.
    calls.start ("wartet", [&] (std::shared_ptr<bridge::CallTicket> ticket)
    {
        const bridge::CallPlace place (ticket.get(), port, watchdogMs);
        waiterEntered.set_value (place.isTaken());
        return juce::String ("wartet beantwortet");
    }, refusal);

    calls.cancel ("wartet");
    EXPECT_FALSE (waiterResult.get());
    EXPECT_EQ (calls.places().takenAt (port), places);

    // A holder cancelled: its place is free at once, while its own work still goes on.
    calls.cancel ("1");
    EXPECT_EQ (calls.places().takenAt (port), places - 1);

    gate.opened.set_value();
    calls.waitForAll();
    EXPECT_EQ (calls.places().takenAt (port), 0);

    const auto lines = linesOf (out);
    EXPECT_EQ (lines.size(), places - 1) << "neither cancelled call wrote its reply";
    EXPECT_FALSE (lines.contains ("wartet beantwortet"));
}

TEST (CallPlaces, AWaitForAPlaceEndsWithTheTimeOutOrWhenOneIsGivenBack)
{
    const auto places = std::make_shared<bridge::CallPlaces>();
    constexpr int port = 40001, otherPort = 40002;
    std::vector<std::unique_ptr<bridge::CallTicket>> holders;

    for (int i = 0; i < bridge::CallPlaces::perInstance; ++i)
    {
        holders.push_back (std::make_unique<bridge::CallTicket> (places));
        ASSERT_TRUE (holders.back()->enter (port, 0));
    }

    bridge::CallTicket late (places);
    EXPECT_FALSE (late.enter (port, 20)) << "no place comes free within the time-out";
    EXPECT_TRUE (late.enter (otherPort, 0)) << "another instance has places of its own";
    late.leave();

    // Given back while the late call waits: it gets the place.
    auto waited = std::async (std::launch::async, [&] { return late.enter (port, 120000); }); // a watchdog only
    holders.front()->leave();
    EXPECT_TRUE (waited.get());
    EXPECT_EQ (places->takenAt (port), bridge::CallPlaces::perInstance);

    late.cancel();
    EXPECT_FALSE (late.enter (port, 0)) << "a cancelled call takes no place again";
    EXPECT_EQ (places->takenAt (port), bridge::CallPlaces::perInstance - 1);
}
