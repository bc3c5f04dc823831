#pragma once

#include "helpers/UniqueTempName.h"

#include <juce_core/juce_core.h>

#include <cstdlib>

// Gives one test its own, empty home folder (and with it its own application-data folder), so
// that tests running side by side never see each other's files. The old HOME comes back after.
class ScopedHome
{
public:
    ScopedHome()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getNonexistentChildFile (uniqueTempName ("glanzwerk-home"), "", false))
    {
        if (const char* old = std::getenv ("HOME"))
        {
            previous = old;
            hadPrevious = true;
        }

        folder.createDirectory();
        ::setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedHome()
    {
        if (hadPrevious)
            ::setenv ("HOME", previous.toRawUTF8(), 1);
        else
            ::unsetenv ("HOME");

        folder.deleteRecursively();
    }

    ScopedHome (const ScopedHome&) = delete;
    ScopedHome& operator= (const ScopedHome&) = delete;

    const juce::File folder;

private:
    juce::String previous;
    bool hadPrevious = false;
};
