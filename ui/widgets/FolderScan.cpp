#include "ui/widgets/FolderScan.h"

#include "audiofiles/RegularFile.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>
#include <dirent.h>
#include <sys/stat.h>
#include <thread>
#include <string>
#include <utility>

namespace ui
{
namespace
{
    // Details come in batches, so that a large folder is not redrawn for every entry.
    constexpr auto batchInterval = std::chrono::milliseconds (100);

    FolderEntry::Kind kindOf (unsigned char type)
    {
        switch (type)
        {
            case DT_DIR: return FolderEntry::Kind::folder;
            case DT_REG: return FolderEntry::Kind::file;
            default:     return FolderEntry::Kind::unknown; // links and file systems that do not say
        }
    }

    /** The names first, in one pass that asks no entry anything, so that one entry a share holds
        keeps only its own details back. */
    bool readNames (const std::string& folder, const std::function<bool()>& stopped, std::vector<FolderEntry>& entries,
                    std::vector<std::string>& bytes)
    {
        auto* dir = ::opendir (folder.c_str());

        if (dir == nullptr)
            return false;

        while (! stopped())
        {
            const auto* found = ::readdir (dir);

            if (found == nullptr)
                break;

            if (found->d_name[0] == '.')
                continue;

            // A name that is not UTF-8 (Latin-1 from an old share) is shown as Latin-1 and found
            // again by the decoders, which read paths the same way.
            FolderEntry entry;
            entry.name = regularFile::nameFromBytes (found->d_name);
            entry.kind = kindOf (found->d_type);
            entries.push_back (std::move (entry));
            bytes.emplace_back (found->d_name);
        }

        ::closedir (dir);
        return true;
    }

    void readDetails (const std::string& path, FolderEntry& entry)
    {
        struct stat info {};

        // Follows links, so that a link to a folder opens like a folder.
        if (::stat (path.c_str(), &info) != 0)
            return;

        entry.kind = S_ISDIR (info.st_mode) ? FolderEntry::Kind::folder : FolderEntry::Kind::file;
        entry.size = (juce::int64) info.st_size;
        entry.modified = juce::Time ((juce::int64) info.st_mtime * 1000);
        entry.detailsKnown = true;
    }

    void scanFolder (const juce::File& folder, const std::function<bool()>& stopped, const std::function<void (const FolderListing&)>& report)
    {
        FolderListing listing;
        const auto path = regularFile::nativePath (folder);
        std::vector<std::string> bytes;

        if (! readNames (path, stopped, listing.entries, bytes))
        {
            listing.unreadable = listing.finished = true;
            report (listing);
            return;
        }

        listing.namesRead = true;
        report (listing);
        auto lastReport = std::chrono::steady_clock::now();

        for (size_t i = 0; i < listing.entries.size(); ++i)
        {
            if (stopped())
                return;

            readDetails (path + "/" + bytes[i], listing.entries[i]);

            if (const auto now = std::chrono::steady_clock::now(); now - lastReport >= batchInterval)
            {
                report (listing);
                lastReport = now;
            }
        }

        listing.finished = true;
        report (listing);
    }
} // namespace

struct FolderScan::Shared
{
    // Raised on the message thread when the scan goes. The thread checks it between entries, and
    // each delivery checks it again on the message thread, so nothing arrives after the scan has gone.
    std::atomic<bool> stopped { false };
    Deliver deliver;
};

FolderScan::FolderScan (const juce::File& folder, Deliver deliver) : shared (std::make_shared<Shared>())
{
    shared->deliver = std::move (deliver);

    std::thread ([shared = shared, folder]
                 {
                     scanFolder (
                         folder, [&shared] { return shared->stopped.load(); },
                         [&shared] (const FolderListing& listing)
                         {
                             juce::MessageManager::callAsync ([shared, listing]
                                                              {
                                                                  if (! shared->stopped.load())
                                                                      shared->deliver (listing);
                                                              });
                         });
                 })
        .detach();
}

FolderScan::~FolderScan()
{
    shared->stopped.store (true);
}
} // namespace ui
