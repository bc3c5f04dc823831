#include "ui/widgets/FileDialogs.h"

#include "processor/GermanJuceTexts.h"
#include "ui/widgets/BackgroundRead.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <utility>

namespace ui
{
namespace
{
    void launch (std::unique_ptr<juce::FileChooser>& holder, const juce::String& title, const juce::File& startFolder,
                 const juce::String& pattern, int flags, juce::Component* parent, std::function<void (const juce::FileChooser&)> onDone)
    {
        processor::useGermanJuceTexts();

        constexpr bool useSystemDialog = false, packagesAsFolders = false;
        holder = std::make_unique<juce::FileChooser> (title, startFolder, pattern, useSystemDialog, packagesAsFolders, parent);

        // The chooser belongs to holder, whose owner ends the dialog by destroying it; the callback
        // never runs after that.
        holder->launchAsync (flags, std::move (onDone));
    }
} // namespace

juce::File musicFolderOrHome()
{
    const auto music = juce::File::getSpecialLocation (juce::File::userMusicDirectory);

    if (music.isDirectory())
        return music;

    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

void whenStartFolderFound (juce::Component& owner, std::function<juce::File()> lookUp, std::function<void (const juce::File&)> open)
{
    // Both callbacks run on the message thread; whichever comes first opens the dialog.
    auto openOnce = std::make_shared<std::function<void (const juce::File&)>> (std::move (open));
    const auto openWith = [openOnce] (const juce::File& folder)
    {
        if (auto call = std::exchange (*openOnce, nullptr))
            call (folder);
    };

    readInBackground<juce::File> (owner, std::move (lookUp), openWith);

    juce::Timer::callAfterDelay (startFolderWaitMs, [safe = juce::Component::SafePointer<juce::Component> (&owner), openWith]
                                 {
                                     // The home folder is named by the environment: nothing is asked of a share.
                                     if (safe != nullptr)
                                         openWith (juce::File::getSpecialLocation (juce::File::userHomeDirectory));
                                 });
}

juce::Component* dialogParent (juce::Component& component)
{
    if (auto* editor = component.findParentComponentOfClass<juce::AudioProcessorEditor>())
        return editor;

    return component.getTopLevelComponent();
}

void chooseFilesAsync (std::unique_ptr<juce::FileChooser>& holder, const juce::String& title, const juce::File& startFolder,
                       const juce::String& pattern, bool multiple, juce::Component* parent,
                       std::function<void (const juce::Array<juce::File>&)> onChosen)
{
    int flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;

    if (multiple)
        flags |= juce::FileBrowserComponent::canSelectMultipleItems;

    launch (holder, title, startFolder, pattern, flags, parent, [callback = std::move (onChosen)] (const juce::FileChooser& chooser) {
        if (callback)
            callback (chooser.getResults());
    });
}

void chooseFolderAsync (std::unique_ptr<juce::FileChooser>& holder, const juce::String& title, const juce::File& startFolder,
                        juce::Component* parent, std::function<void (const juce::File&)> onChosen)
{
    const int flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories;

    launch (holder, title, startFolder, {}, flags, parent, [callback = std::move (onChosen)] (const juce::FileChooser& chooser) {
        if (callback)
            callback (chooser.getResult());
    });
}
} // namespace ui
