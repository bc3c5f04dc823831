/*
 * Implements the header's checks and opening with POSIX calls on the byte path that nativePath
 * builds. refusal stats the path and turns the file type into a reason through reasonFor. open
 * repeats that check on the opened descriptor, then clears O_NONBLOCK and wraps the descriptor in
 * a DescriptorStream, which owns it. lastSeekTarget and descriptor recognise that stream by its
 * type and read its fields. nameFromBytes and latin1Bytes are inverse for characters up to U+00FF,
 * which lets a name listed by listNames be found again by nativePath.
 */
#include "audiofiles/RegularFile.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace regularFile
{
    namespace
    {
        // Empty for a regular file; the reason otherwise.
        juce::String reasonFor (const struct stat& info)
        {
            if (S_ISREG (info.st_mode))
                return {};

            if (S_ISDIR (info.st_mode))
                return texts::folder();

            if (S_ISFIFO (info.st_mode))
                return texts::pipe();

            if (S_ISSOCK (info.st_mode))
                return texts::socket();

            // Character and block devices share one reason.
            if (S_ISCHR (info.st_mode) || S_ISBLK (info.st_mode))
                return texts::device();

            return texts::other();
        }

        // A plain blocking read stream on a descriptor that was opened without blocking.
        class DescriptorStream final : public juce::InputStream
        {
        public:
            // size comes from fstat at open and is never updated, so getTotalLength and
            // isExhausted keep that length even if the file changes later.
            DescriptorStream (int fileDescriptor, juce::int64 bytes) : fd (fileDescriptor), size (bytes) {}
            // The stream owns the descriptor. descriptor() hands the same number to decoders that
            // read it themselves, so they must not close it and must stop using it before the
            // stream goes.
            ~DescriptorStream() override { ::close (fd); }

            juce::int64 getTotalLength() override { return size; }
            bool isExhausted() override { return position >= size; }
            juce::int64 getPosition() override { return position; }

            bool setPosition (juce::int64 newPosition) override
            {
                // The requested value is kept as given (−5 stays −5), while position is clamped to
                // 0 for the seek itself.
                seekTarget = newPosition;
                position = std::max<juce::int64> (0, newPosition);
                return ::lseek (fd, (off_t) position, SEEK_SET) >= 0;
            }

            // Loops until maxBytes arrive, the file ends (read gives 0) or an error occurs; an
            // interrupted call is repeated. After an error the bytes read so far are returned, and
            // 0 if there were none, never −1.
            int read (void* destination, int maxBytes) override
            {
                int done = 0;

                while (done < maxBytes)
                {
                    const auto n = ::read (fd, static_cast<char*> (destination) + done, (size_t) (maxBytes - done));

                    if (n < 0 && errno == EINTR)
                        continue;

                    if (n <= 0)
                        break;

                    done += (int) n;
                }

                position += done;
                return done;
            }

            int fd;
            juce::int64 size;
            juce::int64 position = 0;
            juce::int64 seekTarget = -1;
        };

        // Latin-1 bytes of a name whose characters all lie below U+0100, some at U+0080 or above;
        // empty for any other name (plain ASCII reads the same either way).
        std::string latin1Bytes (const juce::String& name)
        {
            std::string bytes;
            bool beyondAscii = false;

            // Example: "Müller" has ü at U+00FC, so it gives six bytes with 0xFC. "abc" gives
            // empty because its bytes are the same in both encodings, and any character above
            // U+00FF also gives empty.
            for (auto p = name.getCharPointer(); ! p.isEmpty();)
            {
                const auto c = p.getAndAdvance();

                if (c > 0xff)
                    return {};

                beyondAscii = beyondAscii || c >= 0x80;
                bytes += (char) c;
            }

            return beyondAscii ? bytes : std::string();
        }

        bool exists (const std::string& path)
        {
            struct stat info {};
            return ::lstat (path.c_str(), &info) == 0;
        }
    } // namespace

    std::string nativePath (const juce::File& file)
    {
        const auto components = juce::StringArray::fromTokens (file.getFullPathName(), "/", {});
        std::string path;

        for (int i = 0; i < components.size(); ++i)
        {
            if (i > 0)
                path += '/';

            const auto& name = components[i];
            const std::string utf8 (name.toRawUTF8());
            const auto latin1 = latin1Bytes (name);

            // Each component is tested under the prefix already chosen, so a Latin-1 folder deeper
            // in the path is found under it. UTF-8 wins when it exists, and also when neither
            // spelling exists.
            path += ! latin1.empty() && ! exists (path + utf8) && exists (path + latin1) ? latin1 : utf8;
        }

        return path;
    }

    juce::String nameFromBytes (const char* name)
    {
        const auto length = (int) std::strlen (name);

        // Plain ASCII is valid UTF-8, so only names with a byte that is not valid UTF-8 reach the
        // Latin-1 path.
        if (juce::CharPointer_UTF8::isValidString (name, length))
            return juce::String::fromUTF8 (name, length);

        juce::String latin1;

        // Each byte becomes the character with the same value (0xFC gives ü), which latin1Bytes
        // turns back into the same byte.
        for (int i = 0; i < length; ++i)
            latin1 += juce::String::charToString ((juce::juce_wchar) (juce::uint8) name[i]);

        return latin1;
    }

    juce::StringArray listNames (const juce::File& folder)
    {
        juce::StringArray names;
        // The folder is opened by its byte path, so a folder with a Latin-1 name is listed as
        // well.
        auto* dir = ::opendir (nativePath (folder).c_str());

        if (dir == nullptr)
            return names;

        while (const auto* entry = ::readdir (dir))
        {
            const auto* name = entry->d_name;

            if (std::strcmp (name, ".") != 0 && std::strcmp (name, "..") != 0)
                names.add (nameFromBytes (name));
        }

        ::closedir (dir);
        return names;
    }

    juce::String refusal (const juce::File& file)
    {
        struct stat info {};

        // stat follows symbolic links, so a link to a regular file passes. ENOENT and ENOTDIR read
        // as missing; any other failure, such as EACCES, reads as unreadable.
        if (::stat (nativePath (file).c_str(), &info) != 0)
            return message (file, errno == ENOENT || errno == ENOTDIR ? texts::missing() : texts::unreadable());

        const auto reason = reasonFor (info);
        return reason.isEmpty() ? juce::String() : message (file, reason);
    }

    std::unique_ptr<juce::InputStream> open (const juce::File& file, juce::String& error)
    {
        error = refusal (file);

        if (error.isNotEmpty())
            return nullptr;

        // O_NONBLOCK: should the path have become a pipe since the check, the open returns at once.
        const int fd = ::open (nativePath (file).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);

        if (fd < 0)
        {
            error = message (file, errno == ENOENT ? texts::missing() : texts::unreadable());
            return nullptr;
        }

        struct stat info {};

        // The object actually opened is checked by its descriptor, since the path may name
        // something else by now.
        if (::fstat (fd, &info) != 0 || reasonFor (info).isNotEmpty())
        {
            // A regular file that still fails here is reported as unreadable; anything else gets
            // its type's reason.
            error = message (file, S_ISREG (info.st_mode) ? texts::unreadable() : reasonFor (info));
            ::close (fd);
            return nullptr;
        }

        ::fcntl (fd, F_SETFL, ::fcntl (fd, F_GETFL) & ~O_NONBLOCK);
        // By now O_NONBLOCK is cleared, so DescriptorStream::read waits for data like an ordinary
        // file read.
        return std::make_unique<DescriptorStream> (fd, (juce::int64) info.st_size);
    }

    juce::int64 lastSeekTarget (const juce::InputStream& stream)
    {
        // Only the stream that open returns is recognised; a stream wrapping it gives −1.
        const auto* own = dynamic_cast<const DescriptorStream*> (&stream);
        return own != nullptr ? own->seekTarget : -1;
    }

    int descriptor (const juce::InputStream& stream)
    {
        const auto* own = dynamic_cast<const DescriptorStream*> (&stream);
        return own != nullptr ? own->fd : -1;
    }
} // namespace regularFile
