/*
 * Decides whether a folder belongs to the running user, and builds the German refusal for one that
 * does not. On POSIX, lstat judges the entry itself; for a link, stat then judges its target too.
 * On Windows only existence is tested.
 */
#include "bridge/plugin/FolderOwner.h"

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace bridge
{
   #if JUCE_WINDOWS
    FolderOwner folderOwner (const juce::File& folder)
    {
        return folder.exists() ? FolderOwner::ours : FolderOwner::missing;
    }
   #else
    FolderOwner folderOwner (const juce::File& folder)
    {
        const auto path = folder.getFullPathName().toStdString();
        struct stat entry {};

        // Any lstat failure counts as missing, not only a path that does not exist.
        if (::lstat (path.c_str(), &entry) != 0)
            return FolderOwner::missing;

        const auto user = ::geteuid();

        if (entry.st_uid != user)
            return FolderOwner::foreign;

        // A link of ours may still lead into another user's folder.
        struct stat target {};
        // A link whose target cannot be stat'ed stays ours, because only a readable target with
        // another owner makes it foreign.
        return S_ISLNK (entry.st_mode) && ::stat (path.c_str(), &target) == 0 && target.st_uid != user
                 ? FolderOwner::foreign
                 : FolderOwner::ours;
    }
   #endif

    juce::String foreignFolderRefusal (const juce::File& folder)
    {
        if (folder == juce::File() || folderOwner (folder) != FolderOwner::foreign)
            return {};

        return juce::String::fromUTF8 ("Der Ordner »") + folder.getFullPathName()
             + juce::String::fromUTF8 ("« gehört einem anderen Benutzer und wird nicht benutzt. "
                                       "Bitte löschen oder dem eigenen Benutzer übergeben.");
    }
} // namespace bridge
