#pragma once

#include <juce_core/juce_core.h>

// The checks of "referenz_laden" on the file it names, in their order. They ask the file system,
// which on a share that stopped answering blocks for as long: the bridge runs them on a worker.
namespace bridge
{
    struct ReferenceFileCheck
    {
        juce::File file;     ///< the file named by "pfad", when it passed
        juce::String error;  ///< the German reason it was refused; empty when it passed
    };

    /** "pfad" must be an absolute path of an existing regular file with the extension of a song
        file (audioFile::songFileExtensions, in any letter case). Any thread. */
    ReferenceFileCheck checkReferenceFile (const juce::var& parameter);
} // namespace bridge
