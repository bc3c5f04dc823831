#include "ui/widgets/FileDialogs.h"

#include "processor/GermanJuceTexts.h"

#include <juce_audio_processors/juce_audio_processors.h>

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
