/*
 * Two platform variants of one pair of operations: creating a folder only its owner can enter, and
 * replacing a file's content by a single rename so no reader sees it half written. On Windows,
 * JUCE's TemporaryFile does the writing and the folder is only checked for ownership. Elsewhere,
 * POSIX calls create the folder with mode 0700 and the temporary file with 0600 from the start.
 * Both variants report any failure as false.
 */
#include "bridge/plugin/PrivateFiles.h"

#include "bridge/plugin/FolderOwner.h"
#include "bridge/plugin/SystemRandom.h"

#if ! JUCE_WINDOWS
 #include <cerrno>
 #include <cstdio>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace bridge
{
   #if JUCE_WINDOWS
    bool createPrivateFolder (const juce::File& folder)
    {
        // An existing directory is accepted as it is; the FolderOwner check then rejects one that
        // another user owns.
        return (folder.isDirectory() || folder.createDirectory().wasOk()) && folderOwner (folder) == FolderOwner::ours;
    }

    bool replaceWithPrivateText (const juce::File& target, const juce::String& text)
    {
        juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);

        {
            juce::FileOutputStream out (temporary.getFile(), 16384);

            if (! out.openedOk())
                return false;

            if (! out.write (text.toRawUTF8(), text.getNumBytesAsUTF8()))
                return false;

            out.flush();

            if (out.getStatus().failed())
                return false;
        }

        // The inner scope has already closed the stream, so the temporary holds the complete text
        // when it replaces the target.
        return temporary.overwriteTargetFileWithTemporary();
    }
   #else
    bool createPrivateFolder (const juce::File& folder)
    {
        // A default File has an empty path; refusing it keeps mkdir and chmod away from that path.
        if (folder == juce::File())
            return false;

        // Only the parents get JUCE's default permissions; the folder itself is made below with
        // 0700, so it is never open even briefly.
        if (! folder.getParentDirectory().createDirectory().wasOk())
            return false;

        const auto path = folder.getFullPathName().toStdString();

        // EEXIST lets an existing folder through to the ownership and mode checks below.
        if (::mkdir (path.c_str(), 0700) != 0 && errno != EEXIST)
            return false;

        // A folder made earlier (or by an older version) is tightened as well, but only our own:
        // another user who owns it could still rename or plant files in it.
        struct stat info {};
        // lstat does not follow links, so a symlink at the path fails S_ISDIR. chmod runs only
        // when the mode bits differ: 0755 becomes 0700, and 0700 is left alone.
        return ::lstat (path.c_str(), &info) == 0 && S_ISDIR (info.st_mode) && folderOwner (folder) == FolderOwner::ours
               && ((info.st_mode & 0777) == 0700 || ::chmod (path.c_str(), 0700) == 0);
    }

    bool replaceWithPrivateText (const juce::File& target, const juce::String& text)
    {
        // Four random bytes give eight hex digits in the temporary's name; an empty string means
        // the random source failed.
        const auto suffix = randomHexString (4);

        if (suffix.isEmpty())
            return false;

        const auto temporary = target.getSiblingFile ("." + target.getFileNameWithoutExtension() + "_temp"
                                                      + suffix + target.getFileExtension());
        const auto temporaryPath = temporary.getFullPathName().toStdString();
        // O_EXCL fails on an existing name and O_NOFOLLOW refuses a link, so the descriptor is
        // always a new file, created 0600 before any byte goes in.
        const int fd = ::open (temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);

        if (fd < 0)
            return false;

        const char* data = text.toRawUTF8();
        auto left = text.getNumBytesAsUTF8();
        bool ok = true;

        // write may take fewer bytes than asked, so the loop resumes where it stopped and retries
        // after EINTR; a zero result or any other error ends it as failure.
        while (left > 0 && ok)
        {
            const auto n = ::write (fd, data, left);

            if (n > 0)
            {
                data += n;
                left -= (size_t) n;
            }
            else if (! (n < 0 && errno == EINTR))
            {
                ok = false;
            }
        }

        // A failed close also counts as failure, even when every write succeeded.
        ok = (::close (fd) == 0) && ok;

        // The temporary is a sibling in the same folder, so rename swaps the target in one step.
        if (ok)
            ok = ::rename (temporaryPath.c_str(), target.getFullPathName().toRawUTF8()) == 0;

        // On any failure the temporary is removed, so no partial copy of the text stays beside the
        // target.
        if (! ok)
            ::unlink (temporaryPath.c_str());

        return ok;
    }
   #endif
} // namespace bridge
