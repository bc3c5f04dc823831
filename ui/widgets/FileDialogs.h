#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The editor's file dialogs: JUCE's own box everywhere (its pattern matches extensions in any
// letter case, which the Linux system dialogs do not), opened without blocking the message thread.
namespace ui
{
    /** The user's music folder, or the home folder where there is none. */
    juce::File musicFolderOrHome();

    /** Opens a dialog for choosing existing files and keeps it in holder (replacing and closing a
        dialog still open there). onChosen runs on the message thread with the chosen files (none
        when cancelled), unless the holder was cleared or destroyed first. */
    void chooseFilesAsync (std::unique_ptr<juce::FileChooser>& holder, const juce::String& title, const juce::File& startFolder,
                           const juce::String& pattern, bool multiple, std::function<void (const juce::Array<juce::File>&)> onChosen);
} // namespace ui
