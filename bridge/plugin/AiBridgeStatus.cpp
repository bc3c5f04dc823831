#include "bridge/plugin/AiBridge.h"

#include "bridge/plugin/AnnouncementWriter.h"
#include "bridge/plugin/BridgeTexts.h"
#include "bridge/plugin/InstanceAnnouncement.h"

namespace
{
    constexpr int probeTimeoutMs = 150;

    juce::String clockTime (juce::Time time) { return time.formatted ("%H:%M:%S"); }
} // namespace

void AiBridge::addLogEntry (const juce::String& message)
{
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

    if (folder == juce::File())
        return;

    bridge::removeDeadAnnouncements (folder, instanceId,
                                     [] (int otherPort) { return bridge::portAcceptsConnection (otherPort, probeTimeoutMs); });

    bridge::Announcement announcement;
    announcement.instanceId = instanceId;
    announcement.port = port.load();
    announcement.token = token;
    announcement.trackName = getTrackName();
    announcement.created = juce::Time::getCurrentTime();

    // When the folder or file cannot be written the old file stays and the bridge keeps running.
    bridge::writeAnnouncement (folder, announcement);
}

void AiBridge::deleteAnnouncementFile()
{
    const auto folder = bridge::announcementFolder();

    if (folder != juce::File())
        bridge::announcementFileFor (folder, instanceId).deleteFile();
}
