#pragma once

#include <juce_core/juce_core.h>

#include <unistd.h>

namespace testing_support
{
    /** The home folder the test main made for this process and set as HOME before any thread
        started (JuceTestMain.cpp); HOME never changes after that. */
    juce::File processHome();
} // namespace testing_support

// Gives one test the process's home folder empty (and with it an empty application-data folder),
// or, through pointTo, makes it lead to another folder. At the end it is an empty folder again.
class ScopedHome
{
public:
    ScopedHome() { makeEmpty(); }
    ~ScopedHome() { makeEmpty(); }

    ScopedHome (const ScopedHome&) = delete;
    ScopedHome& operator= (const ScopedHome&) = delete;

    /** Makes the home folder a link to target until the end of the test: a folder on a test share. */
    bool pointTo (const juce::File& target) const
    {
        remove();
        return ::symlink (target.getFullPathName().toRawUTF8(), folder.getFullPathName().toRawUTF8()) == 0;
    }

    const juce::File folder { testing_support::processHome() };

private:
    // A link is removed without being followed: it may lead into a share that no longer answers.
    void remove() const
    {
        if (folder.isSymbolicLink())
            ::unlink (folder.getFullPathName().toRawUTF8());
        else
            folder.deleteRecursively();
    }

    void makeEmpty() const
    {
        remove();
        folder.createDirectory();
    }
};
