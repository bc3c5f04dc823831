#pragma once

#include "ui/widgets/FileDialog.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The editor's file dialogs: our own box everywhere (FileDialog), opened inside the editor. JUCE's
// box lists and stats folders on the message thread, so a share that stops answering froze the
// host's window; the Linux system dialogs run a helper program that changes the whole host's working
// directory and environment, and their pattern ignores extensions in another letter case.
namespace ui
{
    /** The user's music folder, or the home folder where there is none. Asks the file system:
        call it on a worker (whenStartFolderFound). */
    juce::File musicFolderOrHome();

    /** Runs lookUp (a dialog's start folder) on a worker and then calls open with its answer on
        the message thread. The look-up asks the file system, and a music folder on a share that
        stopped answering would hold the message thread (the host's whole window) for as long:
        when no answer has come within startFolderWaitMs, open gets the home folder instead and
        the late answer is dropped. open runs once, and not after owner has gone. */
    void whenStartFolderFound (juce::Component& owner, std::function<juce::File()> lookUp,
                               std::function<void (const juce::File&)> open);

    constexpr int startFolderWaitMs = 1000;

    /** Where a dialog of the component opens: the editor it sits in, else its top-level component. */
    juce::Component* dialogParent (juce::Component&);

    /** Opens a dialog for choosing existing files inside parent (its own window when null) and
        keeps it in holder (replacing and closing a dialog still open there). The pattern matches
        extensions in any letter case. onChosen runs on the message thread with the chosen files
        (none when cancelled), unless the holder was cleared or destroyed first. */
    void chooseFilesAsync (std::unique_ptr<FileDialog>& holder, const juce::String& title, const juce::File& startFolder,
                           const juce::String& pattern, bool multiple, juce::Component* parent,
                           std::function<void (const juce::Array<juce::File>&)> onChosen);

    /** The same for choosing one existing folder; onChosen gets an empty juce::File when cancelled. */
    void chooseFolderAsync (std::unique_ptr<FileDialog>& holder, const juce::String& title, const juce::File& startFolder,
                            juce::Component* parent, std::function<void (const juce::File&)> onChosen);

    /** The same for a file to save: the name field starts with suggestedName, and a name typed
        without extension gets extension (".glanzwerk"). Replacing a file the folder lists is asked
        first. onChosen gets an empty juce::File when cancelled. */
    void chooseFileToSaveAsync (std::unique_ptr<FileDialog>& holder, const juce::String& title, const juce::File& startFolder,
                                const juce::String& suggestedName, const juce::String& extension, juce::Component* parent,
                                std::function<void (const juce::File&)> onChosen);
} // namespace ui
