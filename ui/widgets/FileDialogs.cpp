#include "ui/widgets/FileDialogs.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace ui
{
namespace
{
    // What JUCE's box shows, in the form juce::LocalisedStrings reads (the English text is JUCE's key).
    const char* const germanChooserTexts = "language: Deutsch\n"
                                           "countries: de at ch\n"
                                           "\"Cancel\" = \"Abbrechen\"\n"
                                           "\"Open\" = \"\xc3\x96" "ffnen\"\n"
                                           "\"Save\" = \"Speichern\"\n"
                                           "\"Choose\" = \"Ausw\xc3\xa4hlen\"\n"
                                           "\"file:\" = \"Datei:\"\n"
                                           "\"New Folder\" = \"Neuer Ordner\"\n"
                                           "\"Go up to parent directory\" = \"Zum \xc3\xbc" "bergeordneten Ordner\"\n"
                                           "\"Home folder\" = \"Pers\xc3\xb6nlicher Ordner\"\n"
                                           "\"Desktop\" = \"Schreibtisch\"\n"
                                           "\"Documents\" = \"Dokumente\"\n"
                                           "\"Music\" = \"Musik\"\n"
                                           "\"Pictures\" = \"Bilder\"\n"
                                           "\"Hard Drive\" = \"Festplatte\"\n"
                                           "\"CD/DVD drive\" = \"CD/DVD-Laufwerk\"\n";

    // Adds the German texts to mappings already set (by the host, say) instead of replacing them.
    void useGermanChooserTexts()
    {
        auto* current = juce::LocalisedStrings::getCurrentMappings();

        // Set already, by an earlier dialog or by the host's own translation.
        if (current != nullptr && current->translate ("Cancel") != "Cancel")
            return;

        const juce::LocalisedStrings german (juce::String::fromUTF8 (germanChooserTexts), false);
        auto merged = std::make_unique<juce::LocalisedStrings> (current != nullptr ? *current : german);

        if (current != nullptr)
            merged->addStrings (german);

        juce::LocalisedStrings::setCurrentMappings (merged.release());
    }

    void launch (std::unique_ptr<juce::FileChooser>& holder, const juce::String& title, const juce::File& startFolder,
                 const juce::String& pattern, int flags, juce::Component* parent, std::function<void (const juce::FileChooser&)> onDone)
    {
        useGermanChooserTexts();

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
