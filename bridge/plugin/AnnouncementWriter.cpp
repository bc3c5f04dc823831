/*
 * Turns an Announcement into the text of its JSON file, writes that file into the announcement
 * folder, and removes other instances' files whose ports no longer answer. formatAnnouncement
 * builds the object in a fixed key order, serialises it with toJson and converts line ends to CR
 * LF. writeAnnouncement creates the folder and replaces the file through the private-file helpers.
 * removeDeadAnnouncements reads every announcement and leaves the actual deletion to
 * deleteStaleAnnouncement after the caller's port probe.
 */
#include "bridge/plugin/AnnouncementWriter.h"

#include "GlanzwerkVersion.h"
#include "bridge/plugin/InstanceAnnouncement.h"
#include "bridge/plugin/PrivateFiles.h"
#include "bridge/plugin/StrictJson.h"

namespace bridge
{
    namespace
    {
        /** Every "\n" that is not already preceded by "\r" becomes "\r\n". */
        juce::String withCrLfLineEnds (const juce::String& text)
        {
            juce::String result;
            result.preallocateBytes (text.getNumBytesAsUTF8() + 64);
            // Starting at 0 means a text that begins with "\n" still gets its "\r". An existing
            // "\r\n" is copied unchanged, so converting a text twice adds nothing.
            juce::juce_wchar previous = 0;

            for (auto p = text.getCharPointer(); ! p.isEmpty();)
            {
                const auto c = p.getAndAdvance();

                if (c == '\n' && previous != '\r')
                    result << '\r';

                result << juce::String::charToString (c);
                previous = c;
            }

            return result;
        }
    } // namespace

    juce::String formatAnnouncement (const Announcement& announcement)
    {
        auto* object = new juce::DynamicObject();
        // The var takes a reference to the new object, so the object is released together with
        // holder when the function returns.
        const juce::var holder (object);
        object->setProperty ("protokoll", announcementProtocolVersion);
        object->setProperty ("plugin", "Glanzwerk");
        object->setProperty ("version", glanzwerk::version);
        object->setProperty ("instanz", announcement.instanceId);
        object->setProperty ("port", announcement.port);
        object->setProperty ("token", announcement.token);
        object->setProperty ("spur", announcement.trackName);
        // Passing true asks for the ISO 8601 form with its divider characters.
        object->setProperty ("erstellt", announcement.created.toISO8601 (true));
        object->setProperty ("netz", announcement.network);
        return withCrLfLineEnds (toJson (holder, false));
    }

    juce::File announcementFileFor (const juce::File& folder, const juce::String& instanceId)
    {
        return folder.getChildFile (instanceId + ".json");
    }

    bool writeAnnouncement (const juce::File& folder, const Announcement& announcement)
    {
        // The empty-folder check comes first, so without a folder location nothing is created and
        // the result is false.
        if (folder == juce::File() || ! createPrivateFolder (folder))
            return false;

        return replaceWithPrivateText (announcementFileFor (folder, announcement.instanceId),
                                       formatAnnouncement (announcement));
    }

    bool portAcceptsConnection (int port, int timeoutMs)
    {
        // Ports out of range, including a record's default 0, count as not answering without any
        // connection attempt.
        if (port <= 0 || port > 65535)
            return false;

        juce::StreamingSocket probe;
        // Only the loopback address is probed, and connect waits at most timeoutMs. The socket is
        // closed right away, since only whether the connection succeeded is kept.
        const bool connected = probe.connect ("127.0.0.1", port, timeoutMs);
        probe.close();
        return connected;
    }

    int removeDeadAnnouncements (const juce::File& folder, const juce::String& ownInstanceId,
                                 const std::function<bool (int port)>& portAnswers)
    {
        int removed = 0;

        // The own instance is always skipped, and only instances in this network are probed.
        // Because of the && order, a file is handed to deleteStaleAnnouncement only after its port
        // failed to answer.
        for (const auto& instance : readAnnouncements (folder))
            if (instance.id != ownInstanceId && sharesNetworkWith (instance) && ! portAnswers (instance.port)
                && deleteStaleAnnouncement (instance))
                ++removed;

        return removed;
    }
} // namespace bridge
