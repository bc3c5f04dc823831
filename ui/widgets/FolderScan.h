#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <vector>

namespace ui
{
    /** One entry of a listed folder. Until its details have come (a stat that a share may hold for
        minutes) only the name is known, and whether it is a folder when the listing said so. */
    struct FolderEntry
    {
        enum class Kind { unknown, file, folder };

        juce::String name;
        Kind kind = Kind::unknown;
        bool detailsKnown = false;
        juce::int64 size = 0;
        juce::Time modified;
    };

    /** What a scan has found so far. */
    struct FolderListing
    {
        std::vector<FolderEntry> entries;
        bool namesRead = false; // the folder's names are all in entries
        bool finished = false;  // every entry's details are in, or the scan gave up on the folder
        bool unreadable = false;
    };

    /** Lists a folder and asks each entry's kind, size and date on a detached thread, and hands what
        it has found so far to deliver on the message thread: once the names are read and then as the
        details come in (batched). Hidden entries (leading dot) are left out.

        A share can hold any of those calls for minutes, or for ever on a dead hard mount. Nobody
        waits for the thread and nobody stops it by force: the scan's destructor only raises a flag
        the thread checks between entries, and the thread ends on its own once the call it is in
        returns. Everything it touches lives in a state it shares; deliver is never called after the
        scan has gone, so it may capture its owner. Message thread only. */
    class FolderScan
    {
    public:
        using Deliver = std::function<void (const FolderListing&)>;

        FolderScan (const juce::File& folder, Deliver deliver);
        ~FolderScan();

        struct Shared;

    private:
        std::shared_ptr<Shared> shared;

        JUCE_DECLARE_NON_COPYABLE (FolderScan)
    };
} // namespace ui
