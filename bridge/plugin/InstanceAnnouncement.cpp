/*
 * Locates the shared announcement folder, reads each announcement back into an Instance, and
 * removes stale ones. readAnnouncements refuses a foreign folder and lists its *.json files. It
 * passes each text to parseAnnouncement, which uses the bounded JSON reader and drops anything
 * without protocol 1, a usable port and a token. deleteStaleAnnouncement parses the file again
 * before deleting it. The namespace helpers let a caller judge whether an unreachable port means
 * the instance is gone.
 */
#include "bridge/plugin/InstanceAnnouncement.h"

#include "bridge/plugin/FolderOwner.h"
#include "json/BoundedJson.h"

#if JUCE_LINUX
 #include <unistd.h>
#endif

namespace bridge
{
    juce::File announcementFolder()
    {
        const auto base = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);

        if (base.getFullPathName().isEmpty())
            return {};

        return base.getChildFile ("Brannvik Audio").getChildFile ("Glanzwerk").getChildFile ("Bruecke");
    }

    juce::String networkNamespace()
    {
       #if JUCE_LINUX
        char name[64] {};
        // readlink does not terminate the name, so the buffer keeps its last byte zero and the
        // returned length bounds the String; a longer name is cut to 63 bytes.
        const auto length = ::readlink ("/proc/self/ns/net", name, sizeof (name) - 1);
        return length > 0 ? juce::String (name, (size_t) length) : juce::String();
       #else
        return {};
       #endif
    }

    bool sharesNetworkWith (const Instance& instance)
    {
       #if JUCE_LINUX
        const auto own = networkNamespace();
        // An unreadable own namespace never matches, even against an announcement whose "netz" is
        // empty, so an unknown case counts as not shared.
        return own.isNotEmpty() && instance.network == own;
       #else
        juce::ignoreUnused (instance);
        return true;
       #endif
    }

    std::optional<Instance> parseAnnouncement (const juce::String& text, const juce::File& file)
    {
        // Any local program can put a file into the folder: it is read like any outside JSON.
        const auto read = readBoundedJson (text);

        if (! read.ok() || ! read.value.isObject())
            return std::nullopt;

        const auto& parsed = read.value;

        // A missing "protokoll" reads as 0 and is rejected like any other version.
        if (static_cast<int> (parsed.getProperty ("protokoll", 0)) != announcementProtocolVersion)
            return std::nullopt;

        Instance instance;
        instance.id = parsed.getProperty ("instanz", "").toString();
        instance.trackName = parsed.getProperty ("spur", "").toString();
        instance.token = parsed.getProperty ("token", "").toString();
        instance.port = static_cast<int> (parsed.getProperty ("port", 0));
        instance.pid = static_cast<int> (parsed.getProperty ("pid", 0));
        instance.network = parsed.getProperty ("netz", "").toString();
        instance.file = file;

        if (instance.port <= 0 || instance.port > 65535 || instance.token.isEmpty())
            return std::nullopt;

        return instance;
    }

    std::vector<Instance> readAnnouncements (const juce::File& folder)
    {
        std::vector<Instance> instances;

        if (folder == juce::File() || ! folder.isDirectory() || foreignFolderRefusal (folder).isNotEmpty())
            return instances;

        const auto files = folder.findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles,
                                                  false, "*.json");

        for (const auto& file : files)
        {
            // ignoreHiddenFiles follows the platform's idea of hidden; this check also skips dot
            // names where that idea differs.
            if (file.getFileName().startsWithChar ('.'))
                continue;

            if (auto instance = parseAnnouncement (file.loadFileAsString(), file))
                instances.push_back (std::move (*instance));
        }

        return instances;
    }

    std::vector<Instance> readAnnouncements()
    {
        return readAnnouncements (announcementFolder());
    }

    bool deleteStaleAnnouncement (const Instance& dead)
    {
        if (! dead.file.existsAsFile())
            return false;

        const auto current = parseAnnouncement (dead.file.loadFileAsString(), dead.file);

        // A file that no longer parses, or now names another port or token, belongs to a rewrite
        // and is left in place.
        if (! current || current->port != dead.port || current->token != dead.token)
            return false;

        return dead.file.deleteFile();
    }
} // namespace bridge
