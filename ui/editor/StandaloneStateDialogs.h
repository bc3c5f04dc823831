#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The standalone program's "Aktuellen Zustand speichern …" and "Gespeicherten Zustand laden …".
// JUCE's window (patched, cmake/juce-standalone-window-texts.patch) calls these instead of opening
// its own file chooser, which lists folders and reads and writes the state on the message thread.
namespace glanzwerk_standalone
{
    /** Opens the save dialog inside window, kept in dialog. The folder and file name it suggests
        are found on a worker (stateFiles::suggestedStateFile, from the settings' "lastStateFile").
        The chosen file is remembered there, and currentState is written to it on a worker; a
        failure is told in a German message box. Nothing runs after window has gone. */
    void askUserToSaveState (std::unique_ptr<juce::Component>& dialog, juce::Component& window, juce::PropertySet* settings,
                             std::function<juce::MemoryBlock()> currentState);

    /** The same for loading: the chosen file is read on a worker and handed to restoreState on the
        message thread. */
    void askUserToLoadState (std::unique_ptr<juce::Component>& dialog, juce::Component& window, juce::PropertySet* settings,
                             std::function<void (const juce::MemoryBlock&)> restoreState);
} // namespace glanzwerk_standalone

namespace ui::stateFiles
{
    /** A saved state's extension, with its dot. */
    inline constexpr const char* extension = ".glanzwerk";

    /** The name the save dialog suggests when there is no earlier state file: "Glanzwerk-Zustand.glanzwerk". */
    juce::String defaultName();

    /** The file the save dialog suggests, given the last state file saved or loaded (none yet:
        an empty juce::File): that one again when it has the state extension and its folder still
        exists, else defaultName in the first folder that exists of the last file's folder, the
        documents folder and the home folder. Asks the file system: call it on a worker. */
    juce::File suggestedStateFile (const juce::File& lastStateFile);

    /** The folder the load dialog opens in, by the same rule. Asks the file system too. */
    juce::File loadStartFolder (const juce::File& lastStateFile);

    struct Read
    {
        juce::String error; // "<name>: <reason>" in German; empty when data holds the whole file
        juce::MemoryBlock data;
    };

    /** Reads a state file the user chose. Only a regular file is read: a pipe would hold the
        reading thread for ever and a device such as /dev/zero would fill the memory, and either
        can be typed into the dialog's path. Call it on a worker. */
    Read readState (const juce::File& file);
} // namespace ui::stateFiles
