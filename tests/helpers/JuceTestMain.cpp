#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

// The calling thread becomes JUCE's message thread for the whole test run, as in a host.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
