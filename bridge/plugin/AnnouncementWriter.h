#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// The writing side of the announcement files: what an enabled instance writes about itself, the
// clean-up of files left by instances that no longer answer, and the deletion of its own file.
// The record, the folder and the reader are shared with the bridge program (InstanceAnnouncement).
namespace bridge
{
    /** What an instance announces. */
    struct Announcement
    {
        juce::String instanceId; ///< 8 lowercase hex digits, also the file name before ".json"
        int port = 0;            ///< TCP port on 127.0.0.1
        juce::String token;      ///< the access token (48 lowercase hex digits)
        juce::String trackName;  ///< the host's track name, may be empty
        juce::Time created;      ///< time of writing
        juce::String network;    ///< the network namespace the port is open in (networkNamespace)
    };

    /** The file text: an indented JSON object with "protokoll", "plugin", "version", "instanz",
        "port", "token", "spur", "erstellt" and "netz" in this order, every line ending in CR LF. */
    juce::String formatAnnouncement (const Announcement& announcement);

    /** The instance's file in the folder: its id followed by ".json". */
    juce::File announcementFileFor (const juce::File& folder, const juce::String& instanceId);

    /** Creates the folder owner-only if missing and replaces the instance's file in one step with
        an owner-only file. False (nothing changed) when the folder or file cannot be written. */
    bool writeAnnouncement (const juce::File& folder, const Announcement& announcement);

    /** Whether a TCP connection to 127.0.0.1 at the port succeeds within the time-out. */
    bool portAcceptsConnection (int port, int timeoutMs);

    /** Deletes the announcements of other instances whose port no longer answers (asked through
        `portAnswers`). A file is deleted only while it still names the port and token that were
        found dead, and only when its instance listens in this process's network namespace (from
        another one its port never answers); unreadable, foreign and hidden files are never
        touched. Returns how many files were deleted. */
    int removeDeadAnnouncements (const juce::File& folder, const juce::String& ownInstanceId,
                                 const std::function<bool (int port)>& portAnswers);
} // namespace bridge
