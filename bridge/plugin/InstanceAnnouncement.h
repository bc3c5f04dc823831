#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

// Each plug-in instance with the AI bridge switched on announces itself with one small JSON file
// in a folder shared by every instance and by the bridge program. This header is the part both
// sides share: the record read back from a file, the folder and the reader. It uses juce_core only,
// because the console bridge program links nothing else.
namespace bridge
{
    /** One announced instance as read back from its file. */
    struct Instance
    {
        juce::String id;        // "instanz": the instance id, 8 lowercase hex digits
        juce::String trackName; // "spur": the host's track name, empty when it gave none
        juce::String token;     // "token": the secret every request to the instance must carry
        int port = 0;           // "port": the instance's TCP port on 127.0.0.1, 1 … 65535
        int pid = 0;            // "pid": accepted when present; writers leave it out, so usually 0
        juce::String network;   // "netz": the network namespace the instance listens in, "" when unknown
        juce::File file;        // the announcement file it was read from
    };

    /** The network namespace this process runs in, as the system names it ("net:[4026531840]"),
        or "" where it cannot be read or the system has none. A port on 127.0.0.1 exists only in
        its own namespace: a sandboxed program without network sees none of the others. */
    juce::String networkNamespace();

    /** Whether this process is known to share 127.0.0.1 with the instance, so that a port it
        cannot reach tells that the instance is gone. Always so where the system has no network
        namespaces; on Linux only when the announcement names the same namespace as this process. */
    bool sharesNetworkWith (const Instance& instance);

    /** The announcement format version written under "protokoll"; other versions are ignored. */
    constexpr int announcementProtocolVersion = 1;

    /** The user's application-data folder plus "Brannvik Audio/Glanzwerk/Bruecke". Returns an
        invalid juce::File when the system names no application-data folder, so that nothing is
        read from or written to a folder relative to wherever the host happens to run. */
    juce::File announcementFolder();

    /** The instance an announcement text describes, or nothing when the text is not a JSON object
        with "protokoll" 1, a port in 1 … 65535 and a non-empty token. `file` is stored as given. */
    std::optional<Instance> parseAnnouncement (const juce::String& text, const juce::File& file);

    /** Every valid announcement directly in `folder` ("*.json", not recursive), in the order the
        folder listing returns them. Hidden files (names starting with ".") are skipped: they are
        other writers' temporary files, which may be half-written. Unreadable, non-JSON and foreign
        files are skipped silently; a missing folder, or one another user owns
        (foreignFolderRefusal), gives an empty list. */
    std::vector<Instance> readAnnouncements (const juce::File& folder);

    /** readAnnouncements of announcementFolder(). */
    std::vector<Instance> readAnnouncements();

    /** Removes the announcement of an instance found dead, but only while its file still names the
        same port and token: the file is re-read first, because the instance (or a new one with the
        same id) may have rewritten it since it was read. Returns true when the file was deleted. */
    bool deleteStaleAnnouncement (const Instance& dead);
} // namespace bridge
