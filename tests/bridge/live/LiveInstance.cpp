#include "helpers/MessagePump.h"

#include "bridge/plugin/AiBridge.h"
#include "processor/GlanzwerkProcessor.h"

#include <atomic>
#include <cmath>
#include <iostream>
#include <limits>
#include <mutex>
#include <string>
#include <thread>

// A running plug-in instance for the MCP client tests and the latency measurement: the processor
// with its AI bridge on (GLANZWERK_KI_BRUECKE=1 in the environment), announced in the HOME it was
// started with, while an audio thread plays two tones through it in real time.
//
// Prints "bereit <instance id>" once the bridge is announced. Lines on stdin act as the user:
//   "annehmen N"  accepts proposal N in the bridge overlay's place and prints "ok"
//   "wert ID"     prints the parameter's current value in its own units
//   "grund N"     prints the reason of proposal N as the overlay would show it, with every
//                 character beyond ASCII as U+XXXX
//   "laden PFAD"  queues the audio file for the reference player, as a drop on its list would, and
//                 prints "ok" (the track appears once the player has measured it)
// End of input ends the program.
namespace
{
    std::mutex outputLock;

    void say (const std::string& line)
    {
        const std::lock_guard<std::mutex> lock (outputLock);
        std::cout << line << std::endl;
    }

    void playTones (GlanzwerkProcessor& processor, const std::atomic<bool>& stop)
    {
        constexpr double sampleRate = 48000.0;
        constexpr int blockSize = 512;
        const int channels = std::max (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
        juce::AudioBuffer<float> buffer (channels, blockSize);
        juce::MidiBuffer midi;
        double phase = 0.0;
        auto next = std::chrono::steady_clock::now();

        while (! stop.load())
        {
            buffer.clear();

            for (int i = 0; i < blockSize; ++i, phase += 1.0 / sampleRate)
            {
                const auto sample = (float) (0.1 * std::sin (juce::MathConstants<double>::twoPi * 110.0 * phase)
                                             + 0.05 * std::sin (juce::MathConstants<double>::twoPi * 2500.0 * phase));
                buffer.setSample (0, i, sample);
                buffer.setSample (1, i, sample);
            }

            processor.processBlock (buffer, midi);
            next += std::chrono::microseconds ((int) (1.0e6 * blockSize / sampleRate));
            std::this_thread::sleep_until (next); // the audio pace of a real host; nothing waits on it
        }
    }

    /** The text with each character beyond ASCII written as U+XXXX, so that the test sees exactly
        which code points were stored, whatever the pipe does with bytes. */
    juce::String escapedBeyondAscii (const juce::String& text)
    {
        juce::String escaped;

        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            const auto c = p.getAndAdvance();
            escaped += c < 128 ? juce::String::charToString (c) : "U+" + juce::String::toHexString ((int) c).toUpperCase().paddedLeft ('0', 4);
        }

        return escaped;
    }

    void runCommand (GlanzwerkProcessor& processor, const std::string& line)
    {
        const auto command = juce::String (line).trim();
        const auto word = command.upToFirstOccurrenceOf (" ", false, false);
        const auto argument = command.fromFirstOccurrenceOf (" ", false, false).trim();

        if (word == "annehmen")
        {
            processor.aiBridge->acceptProposal (argument.getIntValue());
            say ("ok");
        }
        else if (word == "wert")
        {
            auto* raw = processor.apvts.getRawParameterValue (argument);
            say (raw != nullptr ? juce::String (raw->load()).toStdString() : std::string ("unbekannt"));
        }
        else if (word == "grund")
        {
            juce::String shown = "unbekannt";

            for (const auto& proposal : processor.aiBridge->proposals)
                if (proposal.id == argument.getIntValue())
                    shown = escapedBeyondAscii (proposal.reason);

            say (shown.toStdString());
        }
        else if (word == "laden")
        {
            processor.referencePlayer.load (juce::File (argument));
            say ("ok");
        }
        else
        {
            say ("unbekannter Befehl");
        }
    }
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;

    {
        GlanzwerkProcessor processor;
        processor.setRateAndBufferSizeDetails (48000.0, 512);
        processor.prepareToPlay (48000.0, 512);

        std::atomic<bool> stop { false };
        std::atomic<bool> inputEnded { false };
        std::thread audio ([&] { playTones (processor, stop); });

        // The processor's timer switches the bridge on; wait for its announcement.
        if (! pumpMessagesUntil ([&] { return processor.aiBridge->enabled.load(); }, 10000))
        {
            say ("Bruecke nicht an");
            stop = true;
            audio.join();
            return 1;
        }

        say ("bereit " + processor.aiBridge->instanceId.toStdString());

        std::thread input ([&]
        {
            for (std::string line; std::getline (std::cin, line);)
                juce::MessageManager::callAsync ([&processor, line] { runCommand (processor, line); });

            inputEnded = true;
        });

        pumpMessagesUntil ([&] { return inputEnded.load(); }, std::numeric_limits<int>::max());

        stop = true;
        audio.join();
        input.join();
        processor.releaseResources();
    }

    return 0;
}
