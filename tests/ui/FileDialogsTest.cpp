/*
 * Tests the in-editor file dialog in several layers. It checks the pure row functions that filter,
 * sort and format a folder listing, and a dialog in a bare parent for each mode: open files, open
 * folder, save, and cancel. It also checks a name that is not valid UTF-8, a background scan held
 * on a stalled share, the dialog as the Match-EQ panel shows it, and the helpers that suggest,
 * save, load and read state files for the standalone window. The listing is read on a background
 * thread and delivered as messages, so the tests pump the message loop until the dialog stops
 * reading, then select rows and press buttons.
 */
#include "helpers/ForcedKillWatch.h"
#include "helpers/MessagePump.h"
#include "helpers/ScopedHome.h"
#include "helpers/SongFiles.h"
#include "helpers/StalledShare.h"
#include "audiofiles/RegularFile.h"
#include "processor/GermanText.h"
#include "assistant/ModuleTable.h"
#include "ui/EditorHarness.h"
#include "ui/editor/StandaloneStateDialogs.h"
#include "ui/panels/MatchPanel.h"
#include "ui/widgets/FileDialogRows.h"
#include "ui/widgets/FileDialogs.h"
#include "ui/widgets/Palette.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <sys/stat.h>
#include <vector>

namespace file_dialogs_test
{
namespace
{
    using Kind = ui::FolderEntry::Kind;

    // Builds an entry with only a name and a kind, so the row functions are tested without
    // touching the disk.
    ui::FolderEntry entry (const char* name, Kind kind)
    {
        ui::FolderEntry e;
        e.name = name;
        e.kind = kind;
        return e;
    }

    juce::StringArray namesOf (const std::vector<ui::FolderEntry>& rows)
    {
        juce::StringArray names;
        for (const auto& row : rows)
            names.add (row.name);
        return names;
    }

    /** A dialog in a parent of its own, and what it handed back. */
    struct DialogStand
    {
        // The dialog is shown inside this 900 by 700 component, much as it would be inside an
        // editor.
        juce::Component parent;
        std::unique_ptr<ui::FileDialog> dialog;
        // Stays empty until the dialog calls back. A cancel arrives as an empty array, which the
        // test tells apart from no call at all.
        std::optional<juce::Array<juce::File>> chosen;

        DialogStand() { parent.setSize (900, 700); }

        ui::FileDialog& open (ui::FileDialog::Options options)
        {
            // Assigning a new dialog destroys any previous one, and the callback records whatever
            // the dialog hands back.
            dialog = std::make_unique<ui::FileDialog> (std::move (options), [this] (const juce::Array<juce::File>& files) { chosen = files; });
            dialog->show (&parent);
            return *dialog;
        }

        // Pumps messages until the background listing has finished, and reports false if it never
        // finishes.
        bool listed() { return pumpMessagesUntil ([this] { return ! dialog->isReading(); }); }

        int rowOf (const juce::String& name) const
        {
            // Returns -1 for a name not listed, and selecting row -1 selects nothing.
            return namesOf (dialog->rows()).indexOf (name);
        }

        /** Clicks the dialog's button and runs what the click posted. */
        void press (juce::Button& button)
        {
            button.triggerClick();
            // Runs what the click posted and only that, so a test can check the state straight
            // after one press.
            pumpMessagesPostedSoFar();
        }
    };
} // namespace

TEST (FileDialogRows, FoldersFirstThenFilesThePatternMatchesInAnyLetterCase)
{
    // Mixes kinds, letter cases and numbered names. Two entries are of unknown kind, as a listing
    // holds before the details of an entry are read.
    const std::vector<ui::FolderEntry> entries = {
        entry ("song10.wav", Kind::file), entry ("Zeug", Kind::folder), entry ("notes.txt", Kind::file),
        entry ("song2.WAV", Kind::file), entry ("alben", Kind::folder), entry ("Take.FlAc", Kind::unknown),
        entry ("later.mp3", Kind::unknown),
    };

    struct Case { const char* pattern; bool showFiles; const char* expected; };
    // Sorting puts folders first, then compares names regardless of letter case and takes numbers
    // by value: song2 sorts before song10. Patterns may be separated by semicolons or by a comma
    // and a space. An empty pattern and "*" both show every file. An entry of unknown kind is
    // shown as a file when its name matches.
    const Case cases[] = {
        { "*.wav;*.flac", true, "alben,Zeug,song2.WAV,song10.wav,Take.FlAc" },
        { "*.wav, *.mp3", true, "alben,Zeug,later.mp3,song2.WAV,song10.wav" },
        { "", true, "alben,Zeug,later.mp3,notes.txt,song2.WAV,song10.wav,Take.FlAc" },
        { "*", true, "alben,Zeug,later.mp3,notes.txt,song2.WAV,song10.wav,Take.FlAc" },
        { "*.wav", false, "alben,Zeug" }, // choosing a folder: a name not yet known to be one stays out
    };

    for (const auto& c : cases)
        EXPECT_EQ (namesOf (ui::fileDialogRows::rowsToShow (entries, c.pattern, c.showFiles)).joinIntoString (","), c.expected)
            << c.pattern << (c.showFiles ? " (files)" : " (folders)");
}

TEST (FileDialogRows, DatesAndSizesReadInGerman)
{
    // juce::Time counts months from zero, so a month argument of 11 reads as the twelfth month.
    // Day, month, hour and minute are zero-padded to two digits.
    EXPECT_EQ (ui::fileDialogRows::dateText (juce::Time (2026, 11, 15, 14, 3)), "15.12.2026, 14:03");
    EXPECT_EQ (ui::fileDialogRows::dateText (juce::Time (2027, 0, 2, 9, 7)), "02.01.2027, 09:07");

    struct Case { juce::int64 bytes; const char* expected; };
    // Sizes switch units at powers of 1024 and use a decimal comma. 1023 stays in bytes, 1536 /
    // 1024 gives 1,5 KB, and 3565158 / 1048576 ≈ 3.39999 rounds to 3,4 MB.
    const Case cases[] = {
        { 0, "0 Bytes" }, { 812, "812 Bytes" }, { 1023, "1023 Bytes" }, { 1536, "1,5 KB" },
        { 3565158, "3,4 MB" }, { 1288490189, "1,2 GB" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (ui::fileDialogRows::sizeText (c.bytes), c.expected) << c.bytes;
}

TEST (FileDialogs, EachModeHandsBackWhatTheUserChose)
{
    // A temporary folder with one subfolder and files that the patterns below partly match.
    const song_files::TempFolder temp;
    ASSERT_TRUE (temp.file ("Unterordner").createDirectory());
    for (const auto* name : { "a.WAV", "b.flac", "notizen.txt", "Alt.glanzwerk" })
        ASSERT_TRUE (temp.file (name).replaceWithText ("x"));

    // Several files at once; a single folder chosen is opened instead.
    {
        DialogStand stand;
        auto& dialog = stand.open ({ ui::FileDialog::Mode::openFiles, "Dateien", temp.folder, "*.wav;*.flac", true, {}, {} });
        ASSERT_TRUE (stand.listed());
        // The text and state files are filtered out, and the folder comes before the files.
        EXPECT_EQ (namesOf (dialog.rows()).joinIntoString (","), "Unterordner,a.WAV,b.flac");

        // Confirming with a folder selected opens that folder and does not call back.
        dialog.list.selectRow (stand.rowOf ("Unterordner"));
        stand.press (dialog.confirmButton);
        EXPECT_FALSE (stand.chosen.has_value());
        EXPECT_EQ (dialog.currentFolder(), temp.file ("Unterordner"));

        stand.press (dialog.upButton);
        ASSERT_TRUE (stand.listed());
        dialog.list.selectRow (stand.rowOf ("a.WAV"));
        // With deselectOthersFirst false, the second row joins the selection instead of replacing
        // it.
        dialog.list.selectRow (stand.rowOf ("b.flac"), false, false);
        stand.press (dialog.confirmButton);
        ASSERT_TRUE (stand.chosen.has_value());
        EXPECT_EQ (*stand.chosen, (juce::Array<juce::File> { temp.file ("a.WAV"), temp.file ("b.flac") }));
        // A confirmed choice calls back once and hides the dialog.
        EXPECT_FALSE (dialog.isVisible());
    }

    // A folder: the one selected, else the one shown.
    for (const bool selectOne : { true, false })
    {
        DialogStand stand;
        auto& dialog = stand.open ({ ui::FileDialog::Mode::openFolder, "Ordner", temp.folder, {}, false, {}, {} });
        ASSERT_TRUE (stand.listed());
        EXPECT_EQ (namesOf (dialog.rows()).joinIntoString (","), "Unterordner");

        if (selectOne)
            dialog.list.selectRow (0);

        stand.press (dialog.confirmButton);
        ASSERT_TRUE (stand.chosen.has_value());
        // With a row selected, that folder is returned. With none selected, the folder being shown
        // is returned.
        EXPECT_EQ (*stand.chosen, juce::Array<juce::File> { selectOne ? temp.file ("Unterordner") : temp.folder });
    }

    // Saving: a bare name gets the extension; a name the folder lists is replaced only when confirmed.
    {
        DialogStand stand;
        auto& dialog = stand.open ({ ui::FileDialog::Mode::saveFile, "Speichern", temp.folder, {}, false, "Glanzwerk-Zustand.glanzwerk", ".glanzwerk" });
        ASSERT_TRUE (stand.listed());
        EXPECT_EQ (dialog.nameEditor.getText(), "Glanzwerk-Zustand.glanzwerk");
        EXPECT_EQ (dialog.confirmButton.getButtonText(), "Speichern");

        // The bare name gets the extension, which matches an existing file. The first confirm only
        // relabels the button to ask for replacing, and the second confirm hands the file back.
        dialog.nameEditor.setText ("Alt", true);
        stand.press (dialog.confirmButton);
        EXPECT_FALSE (stand.chosen.has_value());
        EXPECT_EQ (dialog.confirmButton.getButtonText(), "Ersetzen");
        stand.press (dialog.confirmButton);
        ASSERT_TRUE (stand.chosen.has_value());
        EXPECT_EQ (*stand.chosen, juce::Array<juce::File> { temp.file ("Alt.glanzwerk") });
    }

    {
        DialogStand stand;
        auto& dialog = stand.open ({ ui::FileDialog::Mode::saveFile, "Speichern", temp.folder, {}, false, "", ".glanzwerk" });
        ASSERT_TRUE (stand.listed());
        // An empty name is ignored and the dialog stays open.
        stand.press (dialog.confirmButton); // no name: nothing happens
        EXPECT_FALSE (stand.chosen.has_value());
        dialog.nameEditor.setText ("Neuer Mix", true);
        stand.press (dialog.confirmButton);
        ASSERT_TRUE (stand.chosen.has_value());
        EXPECT_EQ (*stand.chosen, juce::Array<juce::File> { temp.file ("Neuer Mix.glanzwerk") });
    }

    // Cancelled: no files; a dialog destroyed while open never calls back.
    {
        DialogStand stand;
        auto& dialog = stand.open ({ ui::FileDialog::Mode::openFiles, "Dateien", temp.folder, {}, false, {}, {} });
        // Cancel still calls back, with an empty array, so callers can tell that the dialog ended.
        stand.press (dialog.cancelButton);
        ASSERT_TRUE (stand.chosen.has_value());
        EXPECT_TRUE (stand.chosen->isEmpty());

        stand.chosen.reset();
        stand.open ({ ui::FileDialog::Mode::openFiles, "Dateien", temp.folder, {}, false, {}, {} });
        // Destroying the open dialog must remove it from its parent and drop the callback. Pumping
        // afterwards shows that no posted message calls into it.
        stand.dialog.reset();
        EXPECT_TRUE (pumpMessagesPostedSoFar());
        EXPECT_FALSE (stand.chosen.has_value());
        EXPECT_EQ (stand.parent.getNumChildComponents(), 0);
    }
}

// Old shares hold names in Latin-1: such a file is listed under its readable name with its
// details, and the file handed back opens where the decoders open songs.
TEST (FileDialogs, ANameThatIsNotUtf8IsListedAndChosenAsLatin1)
{
    const song_files::TempFolder temp;
    const auto native = temp.folder.getFullPathName().toStdString();
    // The raw bytes are passed to POSIX calls directly, so the names on disk are not valid UTF-8.
    ASSERT_EQ (::mkdir ((native + "/Kl\xe4nge").c_str(), 0700), 0);
    auto* song = std::fopen ((native + "/Kl\xe4nge/Caf\xe9.wav").c_str(), "wb");
    ASSERT_NE (song, nullptr);
    // Writes four bytes, so the listed size of 4 and the read-back text both prove that the right
    // file was reached.
    std::fputs ("RIFF", song);
    std::fclose (song);

    DialogStand stand;
    auto& dialog = stand.open ({ ui::FileDialog::Mode::openFiles, "Dateien", temp.folder, {}, false, {}, {} });
    ASSERT_TRUE (stand.listed());
    // The folder is found under the UTF-8 form of its Latin-1 name, as the dialog shows it.
    dialog.list.selectRow (stand.rowOf (utf8 ("Kl\xc3\xa4nge")));
    stand.press (dialog.confirmButton);
    ASSERT_TRUE (stand.listed());

    const auto rows = dialog.rows();
    ASSERT_EQ (namesOf (rows).joinIntoString (","), utf8 ("Caf\xc3\xa9.wav"));
    EXPECT_TRUE (rows.front().detailsKnown);
    EXPECT_EQ (rows.front().size, 4);

    dialog.list.selectRow (0);
    stand.press (dialog.confirmButton);
    ASSERT_TRUE (stand.chosen.has_value() && stand.chosen->size() == 1);
    juce::String error;
    // The file handed back must open by the same route the decoders use, so the path the dialog
    // returns leads back to the raw bytes on disk.
    const auto stream = regularFile::open (stand.chosen->getFirst(), error);
    ASSERT_NE (stream, nullptr) << error;
    EXPECT_EQ (stream->readEntireStreamAsString(), "RIFF");
}

// A scan held on a share is dropped when the dialog closes: closing returns at once, the thread is
// neither waited for nor killed, and it ends on its own once the share answers.
TEST (FileDialogs, ClosingLeavesAHeldScanToEndOnItsOwn)
{
    // A share whose metadata reads can be held per file. The share reports setup problems through
    // failure() rather than throwing.
    testing_support::StalledShare share;
    ASSERT_TRUE (share.failure().isEmpty()) << share.failure();
    for (const auto* name : { "a.wav", "b.wav", "c.wav" })
        ASSERT_TRUE (share.backingFolder().getChildFile (name).replaceWithText ("x"));

    // Counts forced thread kills made while it lives, so the end of the test can show that none
    // happened.
    testing_support::ForcedKillWatch kills;
    share.holdStat ("b.wav");

    DialogStand stand;
    auto& dialog = stand.open ({ ui::FileDialog::Mode::openFiles, "Dateien", share.file ({}), "*.wav", false, {}, {} });
    // Waits until the scan is actually blocked on b.wav before going on.
    ASSERT_TRUE (share.waitForHeldStat ("b.wav"));

    // The names are listed although one entry's details are held.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return dialog.rows().size() == 3; }));
    EXPECT_TRUE (dialog.isReading());

    stand.dialog.reset();
    // The reset has returned while the read is still held, so closing did not wait for the scan.
    EXPECT_GE (share.heldNow ("b.wav"), 1) << "closing waited for the held scan";

    share.release ("b.wav");
    // After release, the scan's thread finishes by itself, and its late results must not call back
    // into the dialog that is gone.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return share.heldNow ("b.wav") == 0; }));
    EXPECT_TRUE (pumpMessagesPostedSoFar());
    EXPECT_FALSE (stand.chosen.has_value());
    EXPECT_EQ (kills.kills(), 0);
}

// The Match-EQ's dialog as the editor shows it, over a music folder with a file of a known date.
TEST (FileDialogInTheEditor, ShowsDatesAndSizesInGerman)
{
    ui_test::EditorFixture fixture;
    auto& editor = fixture.editor();
    // The fixture's home folder stands in for the user's home, so the Music folder is where the
    // Match-EQ dialog starts.
    const auto music = fixture.home.folder.getChildFile ("Music");
    ASSERT_TRUE (music.getChildFile ("Alben").createDirectory());

    const auto song = music.getChildFile ("Abschlussmix.wav");
    // 1536 zero bytes, so the row shows the 1,5 KB case from the formatting test.
    ASSERT_TRUE (song.replaceWithData (juce::MemoryBlock (1536).getData(), 1536));
    ASSERT_TRUE (song.setLastModificationTime (juce::Time (2026, 11, 15, 14, 3)));

    editor.selectModule (Modules::match);
    auto& panel = *dynamic_cast<MatchPanel*> (editor.panels[(size_t) Modules::match].get());
    panel.loadButton.triggerClick();
    // The panel creates its chooser when the click message is handled, so the test waits for it to
    // exist and to finish listing.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return panel.fileChooser != nullptr && ui_test::hasListedItsFolder (*panel.fileChooser); }));

    auto& dialog = *panel.fileChooser;
    EXPECT_EQ (dialog.currentFolder(), music);
    ASSERT_EQ (namesOf (dialog.rows()).joinIntoString (","), "Alben,Abschlussmix.wav");
    ASSERT_TRUE (dialog.rows()[1].detailsKnown);
    EXPECT_EQ (ui::fileDialogRows::dateText (dialog.rows()[1].modified), "15.12.2026, 14:03");

    dialog.list.selectRow (1);
    // Lets the selection repaint before rendering.
    EXPECT_TRUE (pumpMessagesPostedSoFar());
    const auto image = ui_test::renderAndSave (editor, "file-dialog-german-date");

    // The selected row is drawn in the editor's header blue, across its whole width.
    const auto row = dialog.list.getRowPosition (1, true);
    // The row is converted from list coordinates into editor coordinates, so the checks land at
    // both ends of the selected row in the image.
    const auto inEditor = editor.getLocalArea (&dialog.list, row);
    EXPECT_TRUE (ui_test::pixelNear (image, inEditor.getX() + 4, inEditor.getCentreY(), ui::colours::header));
    EXPECT_TRUE (ui_test::pixelNear (image, inEditor.getRight() - 4, inEditor.getCentreY(), ui::colours::header));

    // Closes the chooser while the panel still exists.
    panel.fileChooser.reset();
}

TEST (StateFiles, SuggestANameWithTheStateExtensionInAFolderThatExists)
{
    // Points the home folder at a temporary one, so whether Documents exists is under the test's
    // control.
    const ScopedHome home;
    const auto documents = home.folder.getChildFile ("Documents");
    const auto projects = home.folder.getChildFile ("Projekte");
    ASSERT_TRUE (projects.createDirectory());

    struct Case { const char* name; bool withDocuments; juce::File last; juce::File expected; };
    // The last saved file's folder is used when it still exists, and the name is kept only if it
    // has the state extension. Otherwise the default name is suggested in Documents, or in home
    // when Documents is missing. A last file named "Documents" without an extension shows that the
    // file's name is not mistaken for the folder.
    const Case cases[] = {
        { "nothing saved, no documents folder", false, {}, home.folder.getChildFile ("Glanzwerk-Zustand.glanzwerk") },
        { "nothing saved", true, {}, documents.getChildFile ("Glanzwerk-Zustand.glanzwerk") },
        { "saved before", true, projects.getChildFile ("Album.glanzwerk"), projects.getChildFile ("Album.glanzwerk") },
        { "saved before without extension", true, projects.getChildFile ("Documents"), projects.getChildFile ("Glanzwerk-Zustand.glanzwerk") },
        { "its folder has gone", true, home.folder.getChildFile ("weg/Album.glanzwerk"), documents.getChildFile ("Glanzwerk-Zustand.glanzwerk") },
        { "its folder has gone, no documents folder", false, home.folder.getChildFile ("weg/Album.glanzwerk"),
          home.folder.getChildFile ("Glanzwerk-Zustand.glanzwerk") },
    };

    for (const auto& c : cases)
    {
        // Creates or deletes Documents for each case, so every case sees the folder state it
        // names, whatever the order of the cases.
        ASSERT_TRUE (c.withDocuments ? documents.createDirectory().wasOk() : documents.deleteRecursively());
        EXPECT_EQ (ui::stateFiles::suggestedStateFile (c.last), c.expected) << c.name;
        // Loading starts in the folder of the suggested file.
        EXPECT_EQ (ui::stateFiles::loadStartFolder (c.last), c.expected.getParentDirectory()) << c.name;
    }
}

// The standalone window's menu calls these (through the patched JUCE window); here a component
// stands in for the window's content.
TEST (StandaloneStateDialogs, SaveSuggestsItsOwnNameAndLoadReadsTheSameStateBack)
{
    const ScopedHome home;
    juce::Component window;
    window.setSize (900, 700);
    juce::PropertySet settings;
    std::unique_ptr<juce::Component> holder;

    // The helpers store the dialog in the holder, so the test reads it from there.
    const auto openDialog = [&]() -> ui::FileDialog* { return dynamic_cast<ui::FileDialog*> (holder.get()); };
    const juce::MemoryBlock state ("Zustand", 7);

    // The last argument supplies the bytes to save. It is called after a file has been chosen.
    glanzwerk_standalone::askUserToSaveState (holder, window, &settings, [&state] { return state; });
    ASSERT_TRUE (pumpMessagesUntil ([&] { return openDialog() != nullptr && ! openDialog()->isReading(); }));

    auto* dialog = openDialog();
    EXPECT_EQ (dialog->getParentComponent(), &window);
    EXPECT_EQ (dialog->currentFolder(), home.folder) << "no documents folder here: home";
    EXPECT_EQ (dialog->nameEditor.getText(), "Glanzwerk-Zustand.glanzwerk");

    dialog->nameEditor.setText ("Mein Mix", true);
    dialog->confirmButton.triggerClick();
    const auto saved = home.folder.getChildFile ("Mein Mix.glanzwerk");
    // The file is written asynchronously, so the test waits until it reaches the state's size. The
    // path is then stored as the last state file in the settings.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return saved.getSize() == (juce::int64) state.getSize(); }));
    EXPECT_EQ (settings.getValue ("lastStateFile"), saved.getFullPathName());

    // Loading starts where the state was saved and hands its bytes back.
    std::optional<juce::MemoryBlock> restored;
    holder.reset();
    // Reuses the same settings, so loading starts where the save went.
    glanzwerk_standalone::askUserToLoadState (holder, window, &settings, [&restored] (const juce::MemoryBlock& data) { restored = data; });
    ASSERT_TRUE (pumpMessagesUntil ([&] { return openDialog() != nullptr && ! openDialog()->isReading(); }));
    dialog = openDialog();
    EXPECT_EQ (dialog->currentFolder(), home.folder);
    EXPECT_EQ (dialog->confirmButton.getButtonText(), utf8 ("\xc3\x96" "ffnen"));

    // The file saved above is selected by the name the save step produced.
    dialog->list.selectRow (namesOf (dialog->rows()).indexOf ("Mein Mix.glanzwerk"));
    dialog->confirmButton.triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return restored.has_value(); }));
    EXPECT_EQ (*restored, state);
}

// A state is read only from a regular file: a pipe or a device typed into the dialog's path gets a
// German reason instead of holding the reading thread or filling the memory.
TEST (StandaloneStateDialogs, ALoadReadsOnlyARegularFileAndNamesWhatElseItWasGiven)
{
    const ScopedHome home;
    const auto stateFile = home.folder.getChildFile ("Album.glanzwerk");
    ASSERT_TRUE (stateFile.replaceWithText ("Zustand"));
    const auto pipe = home.folder.getChildFile ("leitung");
    // A named pipe made with mkfifo, which opening for reading would block on.
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);

    struct Case
    {
        juce::File file;
        juce::String error;
    };
    // A regular file yields its bytes. Every other case yields an empty block and a German reason
    // that starts with the file's name.
    const Case cases[] {
        { stateFile, {} },
        { pipe, "leitung: ist eine Pipe, keine Datei" },
        { juce::File ("/dev/zero"), utf8 ("zero: ist ein Ger\xc3\xa4t, keine Datei") },
        { home.folder, home.folder.getFileName() + ": ist ein Ordner, keine Datei" },
        { home.folder.getChildFile ("weg.glanzwerk"), "weg.glanzwerk: nicht gefunden" },
    };

    for (const auto& c : cases)
    {
        const auto read = ui::stateFiles::readState (c.file);
        EXPECT_EQ (read.error, c.error) << c.file.getFullPathName();
        // On error, no data may come back, even partly.
        EXPECT_EQ (read.data.toString(), c.error.isEmpty() ? "Zustand" : "") << c.file.getFullPathName();
    }
}
} // namespace file_dialogs_test
