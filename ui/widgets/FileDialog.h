#pragma once

#include "ui/widgets/FolderScan.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace ui
{
    /** The editor's file dialog, in German: a folder's entries with size and date, the way up, the
        home folder, a path to type and, when saving, a file name.

        It asks the file system nothing on the message thread: the folder shown is listed by a
        FolderScan, so a share that stops answering leaves the window painting and answering, with
        the entries it holds back shown without details (or "wird gelesen …" until their names
        come). Going elsewhere or closing drops the scan without waiting for it.

        It sits inside parent (a desktop window of its own when there is none) and ends when the
        user confirms or cancels: onDone runs once on the message thread, with the chosen files (none
        when cancelled), and the dialog hides itself; its owner destroys it, and a dialog destroyed
        before that never calls back. */
    class FileDialog : public juce::Component,
                       private juce::ListBoxModel
    {
    public:
        enum class Mode { openFiles, openFolder, saveFile };

        struct Options
        {
            Mode mode = Mode::openFiles;
            juce::String title;
            juce::File startFolder;
            juce::String pattern;       // "*.wav;*.flac", any letter case; empty for every file
            bool multiple = false;      // several files at once (openFiles)
            juce::String suggestedName; // the name field's first text (saveFile)
            juce::String extension;     // added to a typed name without one (saveFile), e.g. ".glanzwerk"
        };

        FileDialog (Options, std::function<void (const juce::Array<juce::File>&)> onDone);
        ~FileDialog() override;

        /** Shows the dialog centred in parent and modal. */
        void show (juce::Component* parent);

        /** Lists another folder; the scan of the one before is dropped. */
        void goTo (const juce::File& folder);

        juce::File currentFolder() const { return folder; }
        /** True while the shown folder is still being read. */
        bool isReading() const { return ! listing.finished; }
        /** The entries listed now, in the order shown. */
        const std::vector<FolderEntry>& rows() const { return shown; }

        juce::TextButton confirmButton, cancelButton, upButton, homeButton;
        juce::Label pathLabel;
        juce::TextEditor nameEditor;
        juce::ListBox list;

        void paint (juce::Graphics&) override;
        void resized() override;
        bool keyPressed (const juce::KeyPress&) override;
        void userTriedToCloseWindow() override;

    private:
        int getNumRows() override;
        void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
        void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
        void selectedRowsChanged (int lastRowSelected) override;
        void returnKeyPressed (int lastRowSelected) override;

        void showListing (const FolderListing&);
        void confirm();
        void openRow (int row);
        void finish (const juce::Array<juce::File>&);
        juce::String statusText() const;
        bool showsFiles() const { return options.mode != Mode::openFolder; }

        Options options;
        std::function<void (const juce::Array<juce::File>&)> onDone;
        bool finished = false;
        juce::File folder;
        std::unique_ptr<FolderScan> scan;
        FolderListing listing;
        std::vector<FolderEntry> shown;
        juce::String replaceAsked; // a name of the folder the user was asked to confirm replacing

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileDialog)
    };
} // namespace ui
