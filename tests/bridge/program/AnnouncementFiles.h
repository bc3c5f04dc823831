#pragma once

#include "bridge/plugin/InstanceAnnouncement.h"

// Writes announcement files the way a running plug-in instance does (indented JSON, CR LF line
// ends), so the tests read what the bridge program meets in the field.
inline juce::var makeAnnouncement (const juce::String& id, int port, const juce::String& token,
                                   const juce::String& trackName = {})
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("protokoll", 1);
    object->setProperty ("plugin", "Glanzwerk");
    object->setProperty ("version", "1.0.1");
    object->setProperty ("instanz", id);
    object->setProperty ("port", port);
    object->setProperty ("token", token);
    object->setProperty ("spur", trackName);
    object->setProperty ("erstellt", juce::Time::getCurrentTime().toISO8601 (true));
    object->setProperty ("netz", bridge::networkNamespace());
    return juce::var (object);
}

inline juce::File writeAnnouncementText (const juce::File& folder, const juce::String& fileName,
                                         const juce::String& text)
{
    folder.createDirectory();
    auto file = folder.getChildFile (fileName);
    file.replaceWithText (text, false, false, "\r\n");
    return file;
}

inline juce::File writeAnnouncement (const juce::File& folder, const juce::var& announcement)
{
    return writeAnnouncementText (folder, announcement["instanz"].toString() + ".json",
                                  juce::JSON::toString (announcement));
}
