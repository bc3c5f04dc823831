#include "helpers/ScopedBridgeVariable.h"
#include "helpers/ScopedHome.h"
#include "helpers/UniqueTempName.h"

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <cstdlib>

namespace
{
    juce::File home;
}

juce::File testing_support::processHome()
{
    return home;
}

// Before any thread starts, the process gets the environment its tests rely on: a home folder of
// its own, as test processes run side by side and keep their settings there, and the AI bridge's
// switch present but empty, so that setting it later replaces a value instead of adding one.
// Nothing else changes the environment: setenv while another thread reads it is a race.
// The calling thread then becomes JUCE's message thread for the whole test run, as in a host.
int main (int argc, char** argv)
{
    home = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (uniqueTempName ("glanzwerk-home"));
    home.createDirectory();
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    ::setenv (ScopedBridgeVariable::name, "", 1);

    ::testing::InitGoogleTest (&argc, argv);
    int result = 0;

    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }

    home.deleteRecursively();
    return result;
}
