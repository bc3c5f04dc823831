/*
 * Offers asynchronous open, folder and save dialogs that place a FileDialog in a caller-owned
 * holder and show it. Also provides helpers to pick a start folder and the component a dialog sits
 * in. whenStartFolderFound races a background lookup against a timer that falls back to the home
 * folder, and opens with whichever answers first.
 */
#include "ui/widgets/FileDialogs.h"

#include "ui/widgets/BackgroundRead.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <utility>

namespace ui
{
namespace
{
    void launch (std::unique_ptr<FileDialog>& holder, FileDialog::Options options, juce::Component* parent,
                 std::function<void (const juce::Array<juce::File>&)> onDone)
    {
        // The dialog belongs to holder, whose owner ends it by destroying it; the callback never
        // runs after that.
        holder = std::make_unique<FileDialog> (std::move (options), std::move (onDone));
        // Assigning to holder first destroys any dialog it held before, and that one never calls
        // back.
        holder->show (parent);
    }

    /** For the dialogs that hand back one file or folder: an empty juce::File when cancelled. */
    void launchForOne (std::unique_ptr<FileDialog>& holder, FileDialog::Options options, juce::Component* parent,
                       std::function<void (const juce::File&)> onChosen)
    {
        // A cancel hands back an empty File; an empty callback is never called.
        launch (holder, std::move (options), parent, [callback = std::move (onChosen)] (const juce::Array<juce::File>& files) {
            if (callback)
                callback (files.isEmpty() ? juce::File() : files.getFirst());
        });
    }
} // namespace

juce::File musicFolderOrHome()
{
    const auto music = juce::File::getSpecialLocation (juce::File::userMusicDirectory);

    // Falls back to home when the platform's music folder does not exist as a directory.
    if (music.isDirectory())
        return music;

    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

void whenStartFolderFound (juce::Component& owner, std::function<juce::File()> lookUp, std::function<void (const juce::File&)> open)
{
    // Both callbacks run on the message thread; whichever comes first opens the dialog.
    auto openOnce = std::make_shared<std::function<void (const juce::File&)>> (std::move (open));
    // Both callbacks share openOnce; exchange empties it on the first call, so the later one finds
    // nothing to run.
    const auto openWith = [openOnce] (const juce::File& folder)
    {
        if (auto call = std::exchange (*openOnce, nullptr))
            call (folder);
    };

    readInBackground<juce::File> (owner, std::move (lookUp), openWith);

    // After startFolderWaitMs the home folder is used if the lookup has not answered yet; if the
    // owner is gone by then, nothing is opened.
    juce::Timer::callAfterDelay (startFolderWaitMs, [safe = juce::Component::SafePointer<juce::Component> (&owner), openWith]
                                 {
                                     // The home folder is named by the environment: nothing is asked of a share.
                                     if (safe != nullptr)
                                         openWith (juce::File::getSpecialLocation (juce::File::userHomeDirectory));
                                 });
}

juce::Component* dialogParent (juce::Component& component)
{
    // Inside a plug-in editor the dialog sits in the editor; elsewhere it sits in the top-level
    // window.
    if (auto* editor = component.findParentComponentOfClass<juce::AudioProcessorEditor>())
        return editor;

    return component.getTopLevelComponent();
}

void chooseFilesAsync (std::unique_ptr<FileDialog>& holder, const juce::String& title, const juce::File& startFolder,
                       const juce::String& pattern, bool multiple, juce::Component* parent,
                       std::function<void (const juce::Array<juce::File>&)> onChosen)
{
    FileDialog::Options options;
    // Only the fields the open mode reads are set; the name and extension stay empty.
    options.mode = FileDialog::Mode::openFiles;
    options.title = title;
    options.startFolder = startFolder;
    options.pattern = pattern;
    options.multiple = multiple;
    launch (holder, std::move (options), parent, std::move (onChosen));
}

void chooseFolderAsync (std::unique_ptr<FileDialog>& holder, const juce::String& title, const juce::File& startFolder,
                        juce::Component* parent, std::function<void (const juce::File&)> onChosen)
{
    FileDialog::Options options;
    // Folder mode lists no files, so no pattern is needed.
    options.mode = FileDialog::Mode::openFolder;
    options.title = title;
    options.startFolder = startFolder;
    launchForOne (holder, std::move (options), parent, std::move (onChosen));
}

void chooseFileToSaveAsync (std::unique_ptr<FileDialog>& holder, const juce::String& title, const juce::File& startFolder,
                            const juce::String& suggestedName, const juce::String& extension, juce::Component* parent,
                            std::function<void (const juce::File&)> onChosen)
{
    FileDialog::Options options;
    // The extension is added in the dialog to a typed name that has none.
    options.mode = FileDialog::Mode::saveFile;
    options.title = title;
    options.startFolder = startFolder;
    options.suggestedName = suggestedName;
    options.extension = extension;
    launchForOne (holder, std::move (options), parent, std::move (onChosen));
}
} // namespace ui
