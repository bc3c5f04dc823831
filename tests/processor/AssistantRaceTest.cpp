#include "helpers/ProcessorRunner.h"
#include "helpers/WaitUntil.h"

#include <gtest/gtest.h>

#include <thread>

// The assistant's hand-over between the audio thread and the message thread under real
// concurrency: an audio thread plays music without pause while the message thread starts,
// ticks and cancels runs at random moments of every state. In a plain build this shows that no
// interleaving leaves the assistant stuck; built with -fsanitize=thread (CMAKE_CXX_FLAGS) it also
// shows that the message thread never touches the listening window while the audio thread does.
TEST (AssistantRace, StartsAndCancelsAtRandomMomentsNeverLeaveTheAssistantStuck)
{
    constexpr double rate = 48000.0;
    GlanzwerkProcessor processor;
    processor.prepareToPlay (rate, 512);
    const auto music = testing_support::makeMusicLikeSignal (rate, 4.0);
    std::atomic<bool> playing { true };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        size_t position = 0;

        while (playing.load())
        {
            for (int i = 0; i < 512; ++i, position = (position + 1) % music.left.size())
            {
                buffer.setSample (0, i, music.left[position]);
                buffer.setSample (1, i, music.right[position]);
            }

            processor.processBlock (buffer, midi);
            std::this_thread::yield();
        }
    });

    const auto state = [&] { return processor.assistantState.load(); };

    // Ticks (with a short pause each, so the audio thread moves on) until the state is at least
    // wanted or the time is up.
    const auto tickUntil = [&] (int wanted, juce::Random& random, int watchdogMs)
    {
        testing_support::waitUntil ([&]
        {
            if (state() >= wanted)
                return true;

            processor.timerCallback();
            std::this_thread::sleep_for (std::chrono::microseconds (200 + random.nextInt (800))); // pace, not a wait
            return false;
        }, watchdogMs, 0);
    };

    juce::Random random (7);

    for (int round = 0; round < 24; ++round)
    {
        processor.startAssistant();
        processor.finishListeningEarly();
        // The state reached is only where the cancel lands; no assertion depends on it.
        tickUntil (GlanzwerkProcessor::assistantListening + round % 4, random, 8000);
        std::this_thread::sleep_for (std::chrono::microseconds (random.nextInt (2000))); // a random moment

        processor.cancelAssistant();
        if (random.nextBool())
        {
            processor.startAssistant();
            processor.cancelAssistant();
        }

        processor.timerCallback();

        // No return from here: the audio thread must be joined first.
        if (state() != GlanzwerkProcessor::assistantIdle)
        {
            ADD_FAILURE() << "state " << state() << " after cancelling in round " << round;
            break;
        }
    }

    // After all that, a run goes through to the end.
    processor.startAssistant();
    processor.finishListeningEarly();
    juce::Random lastRandom (11);
    tickUntil (GlanzwerkProcessor::assistantDone, lastRandom, 60000); // watchdog: ten times a run on a loaded machine

    playing.store (false);
    audio.join();

    EXPECT_EQ (state(), GlanzwerkProcessor::assistantDone);
    EXPECT_TRUE (processor.getAssistantLog()[processor.getAssistantLog().size() - 1].startsWith ("Feinabstimmung:"));
}
