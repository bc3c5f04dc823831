#pragma once

#include "ui/widgets/FolderScan.h"

#include <vector>

// What a file dialog's list shows of a folder's entries, as plain functions.
namespace ui::fileDialogRows
{
    /** True when the name matches one of the patterns ("*.wav;*.flac", also split at commas),
        whatever the letter case; an empty pattern or "*" matches every name. */
    bool matchesPattern (const juce::String& name, const juce::String& pattern);

    /** The entries a dialog lists: folders, and when files are chosen the files the pattern
        matches (an entry whose kind is not known yet counts as a file). Folders come first, each
        group in natural order whatever the letter case. */
    std::vector<FolderEntry> rowsToShow (const std::vector<FolderEntry>& entries, const juce::String& pattern, bool showFiles);

    /** A date as the dialog shows it, in German: "15.12.2026, 14:03". */
    juce::String dateText (juce::Time);

    /** A size in German with a decimal comma: "812 Bytes", "1,5 KB", "3,4 MB", "1,2 GB". */
    juce::String sizeText (juce::int64 bytes);
} // namespace ui::fileDialogRows
