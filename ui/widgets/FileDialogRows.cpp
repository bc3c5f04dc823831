/*
 * Filters, sorts and formats a folder's entries for the file dialog: rowsToShow keeps folders and
 * the files whose names match a wildcard pattern, with folders first, and the two text functions
 * render dates and sizes in German style.
 */
#include "ui/widgets/FileDialogRows.h"

#include <algorithm>

namespace ui::fileDialogRows
{
bool matchesPattern (const juce::String& name, const juce::String& pattern)
{
    juce::StringArray patterns;
    // Split at semicolons and commas, with text in double quotes kept whole; blank pieces are
    // trimmed away.
    patterns.addTokens (pattern, ";,", "\"");
    patterns.trim();
    patterns.removeEmptyStrings();

    // No usable pattern, as with an empty string, lets every name through.
    if (patterns.isEmpty())
        return true;

    const auto ignoreCase = true;

    for (const auto& p : patterns)
        if (name.matchesWildcard (p, ignoreCase))
            return true;

    return false;
}

std::vector<FolderEntry> rowsToShow (const std::vector<FolderEntry>& entries, const juce::String& pattern, bool showFiles)
{
    std::vector<FolderEntry> rows;

    for (const auto& entry : entries)
        if (entry.kind == FolderEntry::Kind::folder || (showFiles && matchesPattern (entry.name, pattern)))
            rows.push_back (entry);

    // Stable, so entries that compare equal keep their listing order; compareNatural without case
    // puts "take2" before "Take10".
    std::stable_sort (rows.begin(), rows.end(), [] (const FolderEntry& a, const FolderEntry& b)
                      {
                          const bool aFolder = a.kind == FolderEntry::Kind::folder, bFolder = b.kind == FolderEntry::Kind::folder;

                          if (aFolder != bFolder)
                              return aFolder;

                          return a.name.compareNatural (b.name, false) < 0;
                      });
    return rows;
}

juce::String dateText (juce::Time time)
{
    return time.formatted ("%d.%m.%Y, %H:%M");
}

juce::String sizeText (juce::int64 bytes)
{
    // Sizes below 1024 stay exact in bytes.
    if (bytes < 1024)
        return juce::String (bytes) + " Bytes";

    const char* const units[] = { "KB", "MB", "GB", "TB" };
    auto value = (double) bytes / 1024.0;
    size_t unit = 0;

    // Divides while the value reaches 1024 and a bigger unit remains: 1,572,864 bytes gives 1536
    // KB, then 1,5 MB. A size beyond 1024 TB stays in TB.
    while (value >= 1024.0 && unit + 1 < std::size (units))
    {
        value /= 1024.0;
        ++unit;
    }

    return juce::String (value, 1).replaceCharacter ('.', ',') + " " + units[unit];
}
} // namespace ui::fileDialogRows
