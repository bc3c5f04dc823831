#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace testing_support
{
    /** Counts, while it lives, the threads that juce::Thread::stopThread kills because they
        outlived its time-out: it logs "!! killing thread by force !!" before cancelling one. A
        killed thread mostly takes the process down soon after; this sees the kills that do not.
        Lines are still written where JUCE writes them without a logger. */
    class ForcedKillWatch : private juce::Logger
    {
    public:
        ForcedKillWatch() { juce::Logger::setCurrentLogger (this); }
        ~ForcedKillWatch() override { juce::Logger::setCurrentLogger (nullptr); }

        int kills() const { return killCount.load(); }

    private:
        void logMessage (const juce::String& message) override
        {
            if (message.contains ("killing thread by force"))
                killCount.fetch_add (1);

            juce::Logger::outputDebugString (message);
        }

        std::atomic<int> killCount { 0 };
    };
} // namespace testing_support
