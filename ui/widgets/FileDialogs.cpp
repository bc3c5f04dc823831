#include "ui/widgets/FileDialogs.h"

namespace ui
{
juce::File musicFolderOrHome()
{
    const auto music = juce::File::getSpecialLocation (juce::File::userMusicDirectory);

    if (music.isDirectory())
        return music;

    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

void chooseFilesAsync (std::unique_ptr<juce::FileChooser>& holder, const juce::String& title, const juce::File& startFolder,
                       const juce::String& pattern, bool multiple, std::function<void (const juce::Array<juce::File>&)> onChosen)
{
    constexpr bool useSystemDialog = false;
    holder = std::make_unique<juce::FileChooser> (title, startFolder, pattern, useSystemDialog);

    int flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;

    if (multiple)
        flags |= juce::FileBrowserComponent::canSelectMultipleItems;

    // The chooser belongs to holder, whose owner ends the dialog by destroying it; the callback
    // never runs after that.
    holder->launchAsync (flags, [callback = std::move (onChosen)] (const juce::FileChooser& chooser) {
        if (callback)
            callback (chooser.getResults());
    });
}
} // namespace ui
