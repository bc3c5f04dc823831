/*
 * Maintains the bridge's newest-first log and its one-line status, and writes or removes the file
 * through which clients find this instance. Before writing its own announcement,
 * writeAnnouncementFile deletes the files of other instances whose port does not accept a
 * connection within 150 ms. It then records in unannounced whether writing failed, a flag that
 * statusText and the log both read. deleteAnnouncementFile applies the same folder checks before
 * deleting.
 */
#include "bridge/plugin/AiBridge.h"

#include "bridge/plugin/AnnouncementWriter.h"
#include "bridge/plugin/BridgeTexts.h"
#include "bridge/plugin/FolderOwner.h"
#include "bridge/plugin/InstanceAnnouncement.h"

namespace
{
    constexpr int probeTimeoutMs = 150;

    juce::String clockTime (juce::Time time) { return time.formatted ("%H:%M:%S"); }
} // namespace

void AiBridge::addLogEntry (const juce::String& message)
{
    // New entries go to index 0, so the log reads newest first and trimming from the end drops the
    // oldest lines.
    log.insert (0, clockTime (juce::Time::getCurrentTime()) + "  " + message);

    while (log.size() > maxLogLines)
        log.remove (log.size() - 1);
}

juce::String AiBridge::statusText() const
{
    using namespace bridge::texts;

    if (! enabled.load())
        return bridge::text (statusOff);

    auto status = bridge::text (statusReady) + instanceId;
    const auto track = getTrackName();

    if (track.isNotEmpty())
        status << bridge::text (statusTrackOpen) << track << bridge::text (statusTrackClose);

    if (unannounced)
        status << bridge::text (statusUnannounced);

    // A count of zero or less shows the no-request text. Otherwise the line shows the last client
    // and lastRequestMs as local hours, minutes and seconds.
    if (requestCount.load() <= 0)
        status << bridge::text (statusNoRequest);
    else
        status << bridge::text (statusLastRequest) << lastClient << bridge::text (statusAt)
               << clockTime (juce::Time (lastRequestMs));

    return status;
}

//==============================================================================
void AiBridge::writeAnnouncementFile()
{
    const auto folder = bridge::announcementFolder();
    const auto refusal = bridge::foreignFolderRefusal (folder);
    bool written = false;

    // A default juce::File means no folder was found, and a non-empty refusal comes from
    // foreignFolderRefusal. In both cases nothing is cleaned up or written, and written stays
    // false.
    if (folder != juce::File() && refusal.isEmpty())
    {
        bridge::removeDeadAnnouncements (folder, instanceId,
                                         [] (int otherPort) { return bridge::portAcceptsConnection (otherPort, probeTimeoutMs); });

        bridge::Announcement announcement;
        announcement.instanceId = instanceId;
        announcement.port = port.load();
        announcement.token = token;
        announcement.trackName = getTrackName();
        announcement.created = juce::Time::getCurrentTime();
        announcement.network = bridge::networkNamespace();
        written = bridge::writeAnnouncement (folder, announcement);
    }

    // When the folder or file cannot be written the old file stays and the bridge keeps running,
    // but the user hears that AI programs cannot find it (once, until it works again).
    if (! written && ! unannounced)
        addLogEntry (refusal.isNotEmpty() ? refusal
                                          : bridge::text (bridge::texts::unannouncedLogPrefix) + folder.getFullPathName()
                                                + bridge::text (bridge::texts::unannouncedLogSuffix));

    // The flag is set after the log check, so the log line appears only on the first failure after
    // a success, and a later success re-arms it.
    unannounced = ! written;
}

void AiBridge::deleteAnnouncementFile()
{
    const auto folder = bridge::announcementFolder();

    // Deletion uses the same folder checks as writing, and the result of deleteFile is not looked
    // at.
    if (folder != juce::File() && bridge::foreignFolderRefusal (folder).isEmpty())
        bridge::announcementFileFor (folder, instanceId).deleteFile();
}
