#pragma once

#include <juce_core/juce_core.h>

// A fresh, empty folder for one test, removed again with everything in it. The random name keeps
// test processes that run in parallel apart.
struct TestFolder
{
    TestFolder()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getNonexistentChildFile ("glanzwerk-bridge-test-" + juce::String::toHexString (juce::Random().nextInt64()), "", false))
    {
        folder.createDirectory();
    }

    ~TestFolder() { folder.deleteRecursively(); }

    TestFolder (const TestFolder&) = delete;
    TestFolder& operator= (const TestFolder&) = delete;

    juce::File folder;
};
