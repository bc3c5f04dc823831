/*
 * Carries out the standalone program's saving and loading of the whole state through asynchronous
 * dialogs, keeping every file-system access off the message thread. Each request first finds a
 * suggested file or a start folder on a worker through whenStartFolderFound, then opens the dialog
 * inside the window. The chosen path is remembered under lastStateFile in the settings, and the
 * bytes are written or read with readInBackground, whose result comes back on the message thread.
 * The stateFiles functions hold the rules for which folder and name to suggest and for reading a
 * chosen file into memory.
 */
#include "ui/editor/StandaloneStateDialogs.h"

#include "audiofiles/RegularFile.h"
#include "processor/GermanText.h"
#include "ui/widgets/BackgroundRead.h"
#include "ui/widgets/FileDialogs.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <utility>

namespace ui::stateFiles
{
namespace
{
    juce::File firstExistingFolder (const juce::File& lastStateFile)
    {
        // The last file's folder is tried first, then the documents folder; a folder that is empty
        // or is not an existing directory is skipped.
        for (const auto& folder : { lastStateFile.getParentDirectory(), juce::File::getSpecialLocation (juce::File::userDocumentsDirectory) })
            if (folder != juce::File() && folder.isDirectory())
                return folder;

        // This is the fallback when neither candidate exists, and the home folder itself is not
        // checked.
        return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    }
} // namespace

juce::String defaultName()
{
    return juce::String ("Glanzwerk-Zustand") + extension;
}

juce::File suggestedStateFile (const juce::File& lastStateFile)
{
    const auto folder = firstExistingFolder (lastStateFile);

    // The last file is reused only when its folder is the one found above, which means that folder
    // still exists; a last file in a deleted folder yields defaultName in the documents folder
    // instead.
    if (lastStateFile != juce::File() && lastStateFile.hasFileExtension (extension) && folder == lastStateFile.getParentDirectory())
        return lastStateFile;

    return folder.getChildFile (defaultName());
}

juce::File loadStartFolder (const juce::File& lastStateFile)
{
    return firstExistingFolder (lastStateFile);
}

Read readState (const juce::File& file)
{
    Read read;
    // When no stream is opened, read is returned with the error that open set and with empty data.
    if (auto stream = regularFile::open (file, read.error))
    {
        const auto size = stream->getTotalLength();
        // A short read, meaning fewer bytes than the reported length, counts as a failure, so a
        // truncated state never reaches restoreState.
        if (stream->readIntoMemoryBlock (read.data, size) != (size_t) size)
            read.error = regularFile::message (file, regularFile::texts::unreadable());
    }
    return read;
}
} // namespace ui::stateFiles

namespace glanzwerk_standalone
{
namespace
{
    namespace texts
    {
        const char* const saveTitle = "Aktuellen Zustand speichern";
        const char* const loadTitle = "Gespeicherten Zustand laden";
        const char* const saveFailedTitle = "Fehler beim Speichern";
        const char* const saveFailed = "Die Datei lie\xc3\x9f sich nicht schreiben.";
        const char* const loadFailedTitle = "Fehler beim Laden";
        const char* const loadFailed = "Die Datei lie\xc3\x9f sich nicht lesen.";
    } // namespace texts

    const char* const lastFileKey = "lastStateFile";

    juce::File lastStateFile (juce::PropertySet* settings)
    {
        // A path that is not absolute (an empty or damaged setting) names no file.
        const auto path = settings != nullptr ? settings->getValue (lastFileKey) : juce::String();
        return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
    }

    void remember (juce::PropertySet* settings, const juce::File& file)
    {
        // Without settings nothing is remembered, and lastStateFile then always names no file.
        if (settings != nullptr)
            settings->setValue (lastFileKey, file.getFullPathName());
    }

    /** The editor in the window, so that the dialog looks like the editor's others; else the window. */
    juce::Component& parentIn (juce::Component& window)
    {
        // Only direct children are checked, and the first AudioProcessorEditor among them is used.
        for (auto* child : window.getChildren())
            if (dynamic_cast<juce::AudioProcessorEditor*> (child) != nullptr)
                return *child;

        return window;
    }

    void tell (const char* title, const juce::String& message)
    {
        // The message box is asynchronous, so the completion callback that calls this returns at
        // once; the title is built from its UTF-8 bytes.
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, utf8 (title), message);
    }
} // namespace

void askUserToSaveState (std::unique_ptr<juce::Component>& dialog, juce::Component& window, juce::PropertySet* settings,
                         std::function<juce::MemoryBlock()> currentState)
{
    // The last file is read on the message thread before the hop to the worker, and only this copy
    // of it is captured by the worker's lambda.
    const auto last = lastStateFile (settings);

    // The first lambda runs on a worker and the second receives its result. dialog and window are
    // captured by reference, so both must still exist when that result arrives.
    ui::whenStartFolderFound (window, [last] { return ui::stateFiles::suggestedStateFile (last); },
                              [&dialog, &window, settings, currentState = std::move (currentState)] (const juce::File& suggestion)
                              {
                                  // A look-up that did not answer in time names the home folder, without a file name.
                                  const bool named = suggestion.hasFileExtension (ui::stateFiles::extension);
                                  // A suggestion that carries the state extension is split into
                                  // its folder and its name; a bare folder is used as it is,
                                  // together with defaultName.
                                  const auto folder = named ? suggestion.getParentDirectory() : suggestion;
                                  const auto name = named ? suggestion.getFileName() : ui::stateFiles::defaultName();

                                  std::unique_ptr<ui::FileDialog> opened;
                                  ui::chooseFileToSaveAsync (
                                      opened, utf8 (texts::saveTitle), folder, name, ui::stateFiles::extension, &parentIn (window),
                                      [&window, settings, currentState] (const juce::File& file)
                                      {
                                          // An empty file means no file was chosen: nothing is
                                          // remembered and nothing is written.
                                          if (file == juce::File())
                                              return;

                                          remember (settings, file);
                                          // The init-capture calls currentState here, on the
                                          // message thread, when the lambda is built; only the
                                          // file write runs on the worker.
                                          ui::readInBackground<bool> (
                                              window, [file, data = currentState()] { return file.replaceWithData (data.getData(), data.getSize()); },
                                              [] (bool written)
                                              {
                                                  if (! written)
                                                      tell (texts::saveFailedTitle, utf8 (texts::saveFailed));
                                              });
                                      });
                                  // opened has been filled by chooseFileToSaveAsync by now, and
                                  // moving it into dialog replaces any dialog held there before.
                                  dialog = std::move (opened); // the window keeps it as a plain component
                              });
}

void askUserToLoadState (std::unique_ptr<juce::Component>& dialog, juce::Component& window, juce::PropertySet* settings,
                         std::function<void (const juce::MemoryBlock&)> restoreState)
{
    const auto last = lastStateFile (settings);

    ui::whenStartFolderFound (window, [last] { return ui::stateFiles::loadStartFolder (last); },
                              [&dialog, &window, settings, restoreState = std::move (restoreState)] (const juce::File& folder)
                              {
                                  std::unique_ptr<ui::FileDialog> opened;
                                  ui::chooseFilesAsync (
                                      opened, utf8 (texts::loadTitle), folder, {}, false, &parentIn (window),
                                      [&window, settings, restoreState] (const juce::Array<juce::File>& files)
                                      {
                                          if (files.isEmpty())
                                              return;

                                          // Only the first chosen file is used. It is remembered
                                          // before it is read, so even a failed load sets the next
                                          // start folder.
                                          const auto file = files.getFirst();
                                          remember (settings, file);

                                          ui::readInBackground<ui::stateFiles::Read> (
                                              window, [file] { return ui::stateFiles::readState (file); },
                                              [restoreState] (ui::stateFiles::Read read)
                                              {
                                                  // restoreState is given only a complete file; any
                                                  // other outcome shows the German failure text
                                                  // followed by the reason readState reported.
                                                  if (read.error.isEmpty())
                                                      restoreState (read.data);
                                                  else
                                                      tell (texts::loadFailedTitle, utf8 (texts::loadFailed) + "\n" + read.error);
                                              });
                                      });
                                  dialog = std::move (opened); // the window keeps it as a plain component
                              });
}
} // namespace glanzwerk_standalone
