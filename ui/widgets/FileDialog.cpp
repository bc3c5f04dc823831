/*
 * Implements a modal file dialog that is also the model of its own list box. goTo resets what is
 * shown and starts a FolderScan whose callback, showListing, replaces the listing and filters and
 * sorts the rows while keeping the selection by name. Confirm, double-click, Escape, Cancel and
 * closing the window all end in finish, which leaves the modal state, hides the dialog and runs
 * the done callback at most once. In save mode the typed name is checked against the last listing,
 * and an existing file needs a second confirm, tracked in replaceAsked.
 */
#include "ui/widgets/FileDialog.h"

#include "processor/GermanText.h"
#include "ui/widgets/FileDialogRows.h"
#include "ui/widgets/Fonts.h"
#include "ui/widgets/Palette.h"

#include <set>
#include <utility>

namespace ui
{
namespace
{
    namespace texts
    {
        const char* const up = "Nach oben";
        const char* const home = "Pers\xc3\xb6nlicher Ordner";
        const char* const cancel = "Abbrechen";
        const char* const open = "\xc3\x96" "ffnen";
        const char* const save = "Speichern";
        const char* const replace = "Ersetzen";
        const char* const name = "Name";
        const char* const size = "Gr\xc3\xb6\xc3\x9f" "e";
        const char* const modified = "Ge\xc3\xa4ndert";
        const char* const fileName = "Dateiname:";
        const char* const folderKind = "Ordner";
        const char* const detailsPending = "\xe2\x80\xa6";
        const char* const readingNames = "Der Ordner wird gelesen \xe2\x80\xa6";
        const char* const readingDetails = "Gr\xc3\xb6\xc3\x9f" "en und Daten werden gelesen \xe2\x80\xa6";
        const char* const unreadable = "Dieser Ordner l\xc3\xa4sst sich nicht lesen.";
        const char* const nothingHere = "Hier liegt nichts Passendes.";
        const char* const replaceQuestion = "\xc2\xbb%1\xc2\xab gibt es hier schon. \xe2\x80\x9e" "Ersetzen\xe2\x80\x9c \xc3\xbc" "berschreibt die Datei.";
    } // namespace texts

    // resized leaves a band of titleHeight at the top free, and paint draws the title into that
    // band.
    constexpr int defaultWidth = 660, defaultHeight = 470, margin = 12, rowHeight = 22, titleHeight = 34;
    constexpr int sizeColumn = 90, dateColumn = 130;

    juce::String confirmText (FileDialog::Mode mode)
    {
        return utf8 (mode == FileDialog::Mode::saveFile ? texts::save : texts::open);
    }

    /** A path the user typed: absolute, or below the home folder with a leading "~". */
    juce::File typedFolder (const juce::String& text)
    {
        const auto trimmed = text.trim();

        // "~" alone gives the home folder itself, because substring (2) of it is empty; "~/Music"
        // gives the Music folder below home.
        if (trimmed == "~" || trimmed.startsWith ("~/"))
            return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (trimmed.substring (2));

        // A relative path yields an empty File, which the path label treats as no folder.
        return juce::File::isAbsolutePath (trimmed) ? juce::File (trimmed) : juce::File();
    }
} // namespace

FileDialog::FileDialog (Options o, std::function<void (const juce::Array<juce::File>&)> done)
    : options (std::move (o)), onDone (std::move (done))
{
    setName (options.title);
    setWantsKeyboardFocus (true);

    upButton.setButtonText (utf8 (texts::up));
    homeButton.setButtonText (utf8 (texts::home));
    cancelButton.setButtonText (utf8 (texts::cancel));
    confirmButton.setButtonText (confirmText (options.mode));

    // At the file system root the parent is the folder itself; goTo disables this button there.
    upButton.onClick = [this] { goTo (folder.getParentDirectory()); };
    homeButton.onClick = [this] { goTo (juce::File::getSpecialLocation (juce::File::userHomeDirectory)); };
    cancelButton.onClick = [this] { finish ({}); };
    confirmButton.onClick = [this] { confirm(); };

    // The path can be typed; nothing is asked of it until its listing runs on the scan's thread.
    pathLabel.setEditable (true);
    pathLabel.setColour (juce::Label::outlineColourId, colours::outline);
    pathLabel.setColour (juce::Label::textColourId, colours::text);
    pathLabel.onTextChange = [this]
    {
        // A text that names no folder puts the current path back, so the label always shows the
        // folder listed.
        if (const auto typed = typedFolder (pathLabel.getText()); typed != juce::File())
            goTo (typed);
        else
            pathLabel.setText (folder.getFullPathName(), juce::dontSendNotification);
    };

    list.setModel (this);
    list.setRowHeight (rowHeight);
    // Several rows can be selected only when opening files with multiple set; folder and save
    // modes keep a single selection.
    list.setMultipleSelectionEnabled (options.mode == Mode::openFiles && options.multiple);
    list.setColour (juce::ListBox::backgroundColourId, colours::plotBottom);
    list.setColour (juce::ListBox::outlineColourId, colours::outline);
    list.setOutlineThickness (1);

    nameEditor.setText (options.suggestedName, false);
    nameEditor.onReturnKey = [this] { confirm(); };
    nameEditor.onEscapeKey = [this] { finish ({}); };
    nameEditor.onTextChange = [this]
    {
        // Any edit withdraws a pending replace question, so a changed name must be confirmed
        // afresh.
        replaceAsked.clear();
        confirmButton.setButtonText (confirmText (options.mode));
        repaint();
    };

    for (auto* c : std::initializer_list<juce::Component*> { &upButton, &homeButton, &pathLabel, &list, &confirmButton, &cancelButton })
        addAndMakeVisible (*c);

    addChildComponent (nameEditor);
    // Created hidden and shown only when saving; paint and resized lay out the name row only in
    // that mode too.
    nameEditor.setVisible (options.mode == Mode::saveFile);

    setSize (defaultWidth, defaultHeight);
    // An empty start folder falls back to the home folder.
    goTo (options.startFolder != juce::File() ? options.startFolder : juce::File::getSpecialLocation (juce::File::userHomeDirectory));
}

// Dropping the scan only raises its flag: a call a share holds is left to end on its own.
FileDialog::~FileDialog()
{
    // The list stops asking this dialog for rows before its members are torn down.
    list.setModel (nullptr);
}

void FileDialog::show (juce::Component* parent)
{
    if (parent != nullptr)
    {
        parent->addAndMakeVisible (this);
        const auto room = parent->getLocalBounds().reduced (margin);
        // The dialog keeps its default size when the parent has room, else shrinks to fit: a 500 ×
        // 400 parent gives 476 × 376, centred.
        setBounds (room.withSizeKeepingCentre (juce::jmin (defaultWidth, room.getWidth()), juce::jmin (defaultHeight, room.getHeight())));
    }
    else
    {
        setOpaque (true);
        addToDesktop (juce::ComponentPeer::windowHasTitleBar | juce::ComponentPeer::windowAppearsOnTaskbar
                      | juce::ComponentPeer::windowHasDropShadow);
        centreWithSize (defaultWidth, defaultHeight);
        setVisible (true);
    }

    // Modal without deleting itself on dismissal; its owner destroys it.
    enterModalState (true, nullptr, false);
    toFront (true);

    if (options.mode == Mode::saveFile)
        nameEditor.grabKeyboardFocus();
    else
        list.grabKeyboardFocus();
}

void FileDialog::goTo (const juce::File& newFolder)
{
    // Each of these resets state that belonged to the previous folder: the replace question, the
    // listing (so the status reads as not yet read), the rows and their selection.
    folder = newFolder;
    replaceAsked.clear();
    listing = {};
    shown.clear();
    list.deselectAllRows();
    list.updateContent();
    pathLabel.setText (folder.getFullPathName(), juce::dontSendNotification);
    // False only at a root, whose parent is itself.
    upButton.setEnabled (folder.getParentDirectory() != folder);
    confirmButton.setButtonText (confirmText (options.mode));

    // The scan of the folder before is dropped here; its thread ends whenever its call returns.
    scan = std::make_unique<FolderScan> (folder, [this] (const FolderListing& found) { showListing (found); });
    repaint();
}

void FileDialog::showListing (const FolderListing& found)
{
    // The selection goes by name, since rows move as details come in.
    std::set<juce::String> selectedNames;

    // Rows out of range are skipped, since shown may have changed since the selection was made.
    for (int i = 0; i < list.getNumSelectedRows(); ++i)
        if (const auto row = list.getSelectedRow (i); juce::isPositiveAndBelow (row, (int) shown.size()))
            selectedNames.insert (shown[(size_t) row].name);

    listing = found;
    // An entry first listed with an unknown kind sorts among the files; once known as a folder it
    // moves to the top and shifts the rows between.
    shown = fileDialogRows::rowsToShow (listing.entries, options.pattern, showsFiles());
    list.updateContent();

    juce::SparseSet<int> rowsSelected;

    for (int row = 0; row < (int) shown.size(); ++row)
        if (selectedNames.count (shown[(size_t) row].name) > 0)
            rowsSelected.addRange ({ row, row + 1 });

    // Without notification, so restoring the selection does not rewrite the name field through
    // selectedRowsChanged.
    list.setSelectedRows (rowsSelected, juce::dontSendNotification);
    list.repaint();
    repaint();
}

juce::String FileDialog::statusText() const
{
    // The replace question comes first, then unreadable, then the two reading stages; an empty
    // folder is reported only once reading has finished.
    if (replaceAsked.isNotEmpty())
        return utf8 (texts::replaceQuestion).replace ("%1", replaceAsked);

    if (listing.unreadable)
        return utf8 (texts::unreadable);

    if (! listing.namesRead)
        return utf8 (texts::readingNames);

    if (! listing.finished)
        return utf8 (texts::readingDetails);

    return shown.empty() ? utf8 (texts::nothingHere) : juce::String();
}

void FileDialog::paint (juce::Graphics& g)
{
    g.setColour (colours::background);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 6.0f);
    g.setColour (colours::outline);
    g.drawRoundedRectangle (getLocalBounds().toFloat().reduced (0.5f), 6.0f, 1.0f);

    auto area = getLocalBounds().reduced (margin, 0);
    g.setColour (colours::titleBlue);
    g.setFont (makeFont (15.0f, bold));
    g.drawText (options.title, area.removeFromTop (titleHeight), juce::Justification::centredLeft, true);

    // Column heads above the list.
    const auto listBounds = list.getBounds();
    // The heads sit in the 22 units resized keeps above the list, with the same 8-unit inset,
    // columns and 22-unit icon space as each row, so they line up with it.
    auto head = juce::Rectangle<int> (listBounds.getX() + 8, listBounds.getY() - 18, listBounds.getWidth() - 16, 16);
    g.setColour (colours::muted);
    g.setFont (makeFont (12.0f, plain));
    g.drawText (utf8 (texts::modified), head.removeFromRight (dateColumn), juce::Justification::centredLeft);
    g.drawText (utf8 (texts::size), head.removeFromRight (sizeColumn).withTrimmedRight (10), juce::Justification::centredRight);
    g.drawText (utf8 (texts::name), head.withTrimmedLeft (22), juce::Justification::centredLeft);

    if (options.mode == Mode::saveFile)
    {
        g.setColour (colours::text);
        g.setFont (makeFont (13.0f, plain));
        // The label fills the 90 units resized trims off the editor's left, ending 6 short of the
        // editor.
        g.drawText (utf8 (texts::fileName), nameEditor.getBounds().withX (margin).withRight (nameEditor.getX() - 6),
                    juce::Justification::centredLeft);
    }

    g.setColour (replaceAsked.isNotEmpty() ? colours::warning : colours::muted);
    g.setFont (makeFont (12.5f, plain));
    g.drawText (statusText(), juce::Rectangle<int> (margin, list.getBottom() + 4, getWidth() - 2 * margin, 18),
                juce::Justification::centredLeft, true);
}

void FileDialog::resized()
{
    auto area = getLocalBounds().reduced (margin);
    // reduced has already taken margin off the top, so titleHeight is free above the button bar in
    // all.
    area.removeFromTop (titleHeight - margin);

    auto bar = area.removeFromTop (26);
    upButton.setBounds (bar.removeFromLeft (90));
    bar.removeFromLeft (6);
    homeButton.setBounds (bar.removeFromLeft (150));
    bar.removeFromLeft (6);
    pathLabel.setBounds (bar);

    auto buttons = area.removeFromBottom (28);
    cancelButton.setBounds (buttons.removeFromRight (110));
    buttons.removeFromRight (8);
    confirmButton.setBounds (buttons.removeFromRight (110));

    if (options.mode == Mode::saveFile)
    {
        area.removeFromBottom (8);
        nameEditor.setBounds (area.removeFromBottom (26).withTrimmedLeft (90));
    }

    // Reserved for the status text that paint draws just below the list.
    area.removeFromBottom (26); // the status line
    area.removeFromTop (22);    // the column heads
    list.setBounds (area);
}

bool FileDialog::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::escapeKey)
    {
        finish ({});
        return true;
    }

    // Other keys go on to the parent components.
    return false;
}

void FileDialog::userTriedToCloseWindow()
{
    finish ({});
}

int FileDialog::getNumRows()
{
    return (int) shown.size();
}

void FileDialog::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    // Rows outside shown are left blank.
    if (! juce::isPositiveAndBelow (row, (int) shown.size()))
        return;

    const auto& entry = shown[(size_t) row];
    const bool isFolder = entry.kind == FolderEntry::Kind::folder;

    if (selected)
        g.fillAll (colours::header);

    auto area = juce::Rectangle<int> (0, 0, width, height).reduced (8, 0);

    // A folder gets a small folder shape before its name.
    auto icon = area.removeFromLeft (22).toFloat().withSizeKeepingCentre (14.0f, 10.0f);

    if (isFolder)
    {
        g.setColour (colours::accent.withAlpha (0.8f));
        g.fillRoundedRectangle (icon, 1.5f);
        // A tab 6 wide and 3 high, raised 2 above the folder's body.
        g.fillRoundedRectangle (icon.withWidth (6.0f).translated (0.0f, -2.0f).withHeight (3.0f), 1.0f);
    }

    // Until the scan has read a row's details, it shows a placeholder for its date and size; a
    // folder shows its kind instead of a size.
    const auto date = entry.detailsKnown ? fileDialogRows::dateText (entry.modified) : utf8 (texts::detailsPending);
    const auto size = isFolder ? utf8 (texts::folderKind)
                               : (entry.detailsKnown ? fileDialogRows::sizeText (entry.size) : utf8 (texts::detailsPending));

    g.setFont (makeFont (13.0f, plain));
    g.setColour (colours::muted);
    g.drawText (date, area.removeFromRight (dateColumn), juce::Justification::centredLeft, true);
    g.drawText (size, area.removeFromRight (sizeColumn).withTrimmedRight (10), juce::Justification::centredRight, true);
    g.setColour (selected ? colours::white : colours::text);
    g.drawText (entry.name, area, juce::Justification::centredLeft, true);
}

void FileDialog::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    openRow (row);
}

void FileDialog::returnKeyPressed (int)
{
    confirm();
}

void FileDialog::selectedRowsChanged (int lastRowSelected)
{
    // Acts only when saving, and only on a row that exists.
    if (options.mode != Mode::saveFile || ! juce::isPositiveAndBelow (lastRowSelected, (int) shown.size()))
        return;

    // Picking a file copies its name with a change message, which withdraws any replace question;
    // picking a folder leaves the name as it is.
    if (const auto& entry = shown[(size_t) lastRowSelected]; entry.kind != FolderEntry::Kind::folder)
        nameEditor.setText (entry.name, true);
}

void FileDialog::openRow (int row)
{
    if (! juce::isPositiveAndBelow (row, (int) shown.size()))
        return;

    // A copy, because goTo below clears shown.
    const auto entry = shown[(size_t) row];
    const auto file = folder.getChildFile (entry.name);

    if (entry.kind == FolderEntry::Kind::folder)
        goTo (file);
    else if (options.mode == Mode::openFiles)
        finish ({ file });
    else if (options.mode == Mode::saveFile)
        confirm();
}

void FileDialog::confirm()
{
    if (options.mode == Mode::saveFile)
    {
        const auto typed = nameEditor.getText().trim();

        if (typed.isEmpty())
            return;

        // Example: "preset" with extension ".glanzwerk" in folder F becomes F/preset.glanzwerk; an
        // absolute path is taken as it stands.
        auto target = juce::File::isAbsolutePath (typed) ? juce::File (typed) : folder.getChildFile (typed);

        // A state saved under a bare name would not be found again by its extension.
        if (target.getFileExtension().isEmpty() && options.extension.isNotEmpty())
            target = target.withFileExtension (options.extension);

        // Whether the name is taken is read off the listing: nothing is asked of the folder here.
        if (target.getParentDirectory() == folder)
        {
            for (const auto& entry : listing.entries)
            {
                if (entry.name != target.getFileName())
                    continue;

                if (entry.kind == FolderEntry::Kind::folder)
                {
                    // A name that is a folder of the listing opens that folder instead of saving.
                    goTo (target);
                    return;
                }

                // The first confirm on a taken name only asks; a second with the same name falls
                // through to finish. Editing the name clears replaceAsked and starts the question
                // over.
                if (replaceAsked != entry.name)
                {
                    replaceAsked = entry.name;
                    confirmButton.setButtonText (utf8 (texts::replace));
                    repaint();
                    return;
                }
            }
        }

        finish ({ target });
        return;
    }

    juce::Array<juce::File> chosen;
    // Set on every pass, so it ends true only when exactly one row is selected and that row is a
    // folder.
    bool onlyOneFolder = false;

    for (int i = 0; i < list.getNumSelectedRows(); ++i)
    {
        const auto row = list.getSelectedRow (i);

        if (! juce::isPositiveAndBelow (row, (int) shown.size()))
            continue;

        const auto& entry = shown[(size_t) row];
        const bool isFolder = entry.kind == FolderEntry::Kind::folder;
        onlyOneFolder = isFolder && list.getNumSelectedRows() == 1;

        // Folder mode collects selected folders, file modes selected files; anything else selected
        // is passed over.
        if (isFolder == (options.mode == Mode::openFolder))
            chosen.add (folder.getChildFile (entry.name));
    }

    // In folder mode, confirming with nothing selected chooses the folder shown. In file mode, a
    // lone selected folder is entered, and a confirm that chose nothing leaves the dialog open.
    if (options.mode == Mode::openFolder)
        finish (chosen.isEmpty() ? juce::Array<juce::File> { folder } : chosen);
    else if (onlyOneFolder)
        openRow (list.getSelectedRow (0));
    else if (! chosen.isEmpty())
        finish (chosen);
}

void FileDialog::finish (const juce::Array<juce::File>& results)
{
    // A second call, from any path, does nothing.
    if (std::exchange (finished, true))
        return;

    // Taken out of the member, so the callback cannot run twice even if it leads back here.
    auto done = std::exchange (onDone, nullptr);
    // The running scan is dropped, so no listing arrives after the dialog has ended.
    scan.reset();
    exitModalState (0);
    setVisible (false);

    // Last: the owner may destroy this dialog in its callback.
    if (done != nullptr)
        done (results);
}
} // namespace ui
