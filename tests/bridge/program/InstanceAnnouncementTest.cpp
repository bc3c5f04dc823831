/*
 * Checks the bridge's announcement functions: where the announcement folder lies, that every field
 * survives being written and read back, that malformed, hidden, non-"*.json" and directory entries
 * are all ignored, that a missing folder yields nothing, and that deleteStaleAnnouncement removes
 * a file only while it still matches the record it was given.
 */
#include "bridge/plugin/InstanceAnnouncement.h"

#include "bridge/program/AnnouncementFiles.h"
#include "bridge/program/TestFolder.h"

#include <gtest/gtest.h>

namespace
{
    // Every announcement here uses this token; a token of 48 "b"s later stands for the same
    // instance restarted.
    const juce::String token = juce::String::repeatedString ("a", 48);

    // The announcement's text with one property set or removed; the original stays untouched.
    juce::String withProperty (const juce::var& announcement, const char* key, const juce::var& value)
    {
        // getDynamicObject assumes the announcement is a JSON object, as makeAnnouncement's result
        // is used here.
        auto copy = announcement.clone();
        copy.getDynamicObject()->setProperty (key, value);
        return juce::JSON::toString (copy);
    }

    juce::String withoutProperty (const juce::var& announcement, const char* key)
    {
        auto copy = announcement.clone();
        copy.getDynamicObject()->removeProperty (key);
        return juce::JSON::toString (copy);
    }
} // namespace

TEST (InstanceAnnouncement, FolderLiesInTheUsersApplicationData)
{
    const auto base = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
    EXPECT_EQ (bridge::announcementFolder(),
               base.getChildFile ("Brannvik Audio").getChildFile ("Glanzwerk").getChildFile ("Bruecke"));
}

TEST (InstanceAnnouncement, ReadsEveryFieldOfAWrittenFileBackUnchanged)
{
    TestFolder scratch;
    // Quotes, a newline and a non-ASCII dash all in one name check that escaping and UTF-8 survive
    // the round trip.
    const auto trackName = juce::String::fromUTF8 ("Master \"Bus\"\nzwei – Zeilen");
    const auto file = writeAnnouncement (scratch.folder, makeAnnouncement ("0a1b2c3d", 51234, token, trackName));

    const auto instances = bridge::readAnnouncements (scratch.folder);

    ASSERT_EQ (instances.size(), 1u);
    EXPECT_EQ (instances[0].id, "0a1b2c3d");
    EXPECT_EQ (instances[0].trackName, trackName);
    EXPECT_EQ (instances[0].token, token);
    EXPECT_EQ (instances[0].port, 51234);
    EXPECT_EQ (instances[0].pid, 0);
    // The record keeps the path it was read from, and the stale clean-up below works from that
    // record.
    EXPECT_EQ (instances[0].file, file);
}

TEST (InstanceAnnouncement, SkipsEverythingThatIsNotAValidAnnouncement)
{
    TestFolder scratch;
    const auto valid = makeAnnouncement ("00000001", 40001, token, "Spur");

    // Each entry breaks the valid announcement in exactly one way, and each file name is distinct,
    // so all of them sit in the folder together.
    const struct
    {
        const char* fileName;
        juce::String text;
    } files[] = {
        { "protokoll2.json", withProperty (valid, "protokoll", 2) },
        { "ohneprotokoll.json", withoutProperty (valid, "protokoll") },
        { "port0.json", withProperty (valid, "port", 0) },
        { "portzugross.json", withProperty (valid, "port", 70000) },
        { "ohnetoken.json", withoutProperty (valid, "token") },
        { "leerertoken.json", withProperty (valid, "token", "") },
        { "array.json", "[" + juce::JSON::toString (valid) + "]" },
        { "kaputt.json", "{\"protokoll\": 1, \"port\": 4" },
        { "leer.json", "" },
        // Another writer's temporary file is hidden and may be half-written: never read it.
        { ".00000002_temp1a2b.json", juce::JSON::toString (makeAnnouncement ("00000002", 40002, token)) },
        // Only "*.json" files count.
        { "00000003.txt", juce::JSON::toString (makeAnnouncement ("00000003", 40003, token)) },
    };

    for (const auto& f : files)
        writeAnnouncementText (scratch.folder, f.fileName, f.text);

    // A directory whose name ends in ".json" and holds a valid announcement must be neither read
    // as a file nor searched into.
    scratch.folder.getChildFile ("unterordner.json").createDirectory();
    writeAnnouncement (scratch.folder.getChildFile ("unterordner.json"), makeAnnouncement ("00000004", 40004, token));

    // Only after nothing is read from the junk does adding the valid file show that the reader
    // works and that the junk did not hide it.
    EXPECT_TRUE (bridge::readAnnouncements (scratch.folder).empty());

    writeAnnouncement (scratch.folder, valid);
    const auto instances = bridge::readAnnouncements (scratch.folder);
    ASSERT_EQ (instances.size(), 1u);
    EXPECT_EQ (instances[0].id, "00000001");
}

TEST (InstanceAnnouncement, AMissingFolderReadsAsNoInstances)
{
    TestFolder scratch;
    // Both a path that does not exist and a default-constructed File read as empty rather than
    // failing.
    EXPECT_TRUE (bridge::readAnnouncements (scratch.folder.getChildFile ("gibt-es-nicht")).empty());
    EXPECT_TRUE (bridge::readAnnouncements (juce::File()).empty());
}

TEST (InstanceAnnouncement, StaleCleanUpDeletesOnlyAFileThatStillNamesTheDeadInstance)
{
    TestFolder scratch;
    const auto file = writeAnnouncement (scratch.folder, makeAnnouncement ("0000000a", 40010, token));
    // The record is taken before the file is overwritten, so it keeps the original token and port
    // 40010.
    const auto dead = bridge::readAnnouncements (scratch.folder).at (0);

    // The instance came back meanwhile with a new token (same port, then a new port too).
    writeAnnouncement (scratch.folder, makeAnnouncement ("0000000a", 40010, juce::String::repeatedString ("b", 48)));
    // Same id and port but a different token: the file no longer describes `dead`, so it is kept
    // and the call returns false.
    EXPECT_FALSE (bridge::deleteStaleAnnouncement (dead));
    EXPECT_TRUE (file.existsAsFile());

    // Token back to the original but port 40011 instead of 40010: still no match.
    writeAnnouncement (scratch.folder, makeAnnouncement ("0000000a", 40011, token));
    EXPECT_FALSE (bridge::deleteStaleAnnouncement (dead));
    EXPECT_TRUE (file.existsAsFile());

    // Something that is no announcement any more is left alone too.
    writeAnnouncementText (scratch.folder, "0000000a.json", "kein JSON");
    EXPECT_FALSE (bridge::deleteStaleAnnouncement (dead));
    EXPECT_TRUE (file.existsAsFile());

    // Rewritten exactly as `dead` was read, the file matches again and is removed.
    writeAnnouncement (scratch.folder, makeAnnouncement ("0000000a", 40010, token));
    EXPECT_TRUE (bridge::deleteStaleAnnouncement (dead));
    EXPECT_FALSE (file.exists());

    EXPECT_FALSE (bridge::deleteStaleAnnouncement (dead)); // already gone: no error
}
