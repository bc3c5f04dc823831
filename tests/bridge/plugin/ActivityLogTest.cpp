/*
 * Tests the bridge's activity log, its status line, how it reports an announcement folder it
 * cannot use, and where the bridge program is looked for. The BridgeTest fixture supplies
 * aiBridge, switchOn and findAnnouncement. Log lines are compared by cutting off their
 * ten-character clock prefix with messageOf and checking that prefix with hasClockPrefix. The
 * location tests run under a ScopedHome, so the user install path is built from home.folder.
 */
#include "BridgeFixture.h"

#include "bridge/plugin/BridgeProgramLocation.h"
#include "bridge/plugin/BridgeTexts.h"
#include "helpers/ScopedHome.h"

namespace
{
    /** The message part of a log line ("HH:MM:SS  message"). */
    juce::String messageOf (const juce::String& line) { return line.substring (10); }

    // Requires "dd:dd:dd" followed by two spaces. The wildcard alone would accept letters, so the
    // colons are removed and the six characters left must all be digits.
    bool hasClockPrefix (const juce::String& line)
    {
        return line.length() >= 10 && line.substring (0, 8).matchesWildcard ("??:??:??", false)
               && line.substring (0, 8).removeCharacters (":").containsOnly ("0123456789") && line.substring (8, 10) == "  ";
    }
} // namespace

TEST_F (BridgeTest, TheLogKeepsTheNewestFortyLinesNewestFirst)
{
    // Forty-one entries are one more than the forty kept, so "Eintrag 1" must be dropped: index 0
    // then holds 41 and index 39 holds 2.
    for (int i = 1; i <= 41; ++i)
        aiBridge->addLogEntry ("Eintrag " + juce::String (i));

    ASSERT_EQ (aiBridge->log.size(), 40);
    EXPECT_TRUE (hasClockPrefix (aiBridge->log[0]));
    EXPECT_EQ (messageOf (aiBridge->log[0]), "Eintrag 41");
    EXPECT_EQ (messageOf (aiBridge->log[39]), "Eintrag 2");
}

TEST_F (BridgeTest, SwitchingIsLoggedOnceAndRepeatingAStateDoesNothing)
{
    int notifications = 0;
    aiBridge->onChange = [&] { ++notifications; };

    // Switching off while already off must neither log nor call onChange.
    aiBridge->setEnabled (false);
    EXPECT_EQ (aiBridge->log.size(), 0);
    EXPECT_EQ (notifications, 0);

    const auto firstToken = switchOn();
    const auto firstPort = aiBridge->port.load();
    // Switching on again while on must keep the announced token and the port.
    aiBridge->setEnabled (true);
    EXPECT_EQ (findAnnouncement (aiBridge->instanceId)->token, firstToken) << "no new token when already on";
    EXPECT_EQ (aiBridge->port.load(), firstPort);

    aiBridge->setEnabled (false);
    aiBridge->setEnabled (false);
    switchOn();

    const auto on = bridge::text (bridge::texts::bridgeOnPrefix);
    // Newest first: the second switch-on, one switch-off (the repeated off adds nothing), then the
    // first switch-on, whose text ends with the port and ")".
    ASSERT_EQ (aiBridge->log.size(), 3);
    EXPECT_TRUE (messageOf (aiBridge->log[0]).startsWith (on));
    EXPECT_EQ (messageOf (aiBridge->log[1]), bridge::text (bridge::texts::bridgeOff));
    EXPECT_EQ (messageOf (aiBridge->log[2]), on + juce::String (firstPort) + ")");
    // One notification per real state change; the repeated calls add none.
    EXPECT_EQ (notifications, 3);
}

TEST_F (BridgeTest, TheStatusLineTellsWhetherAndByWhomTheBridgeIsUsed)
{
    EXPECT_EQ (aiBridge->statusText(), bridge::text (bridge::texts::statusOff));

    switchOn();
    EXPECT_EQ (aiBridge->statusText(), bridge::text ("Bereit · Instanz ") + aiBridge->instanceId + bridge::text (" · noch keine Anfrage"));

    aiBridge->setTrackName ("Vocals");
    juce::String error;
    aiBridge->handleRequest ("info", {}, "KI", error);
    // Formatted from the bridge's own lastRequestMs, so the expected clock matches the recorded
    // request time to the second.
    const auto clock = juce::Time (aiBridge->lastRequestMs).formatted ("%H:%M:%S");
    EXPECT_EQ (aiBridge->statusText(),
               bridge::text ("Bereit · Instanz ") + aiBridge->instanceId + bridge::text (" · Spur »Vocals« · zuletzt KI um ") + clock);

    aiBridge->setEnabled (false);
    EXPECT_EQ (aiBridge->statusText(), bridge::text (bridge::texts::statusOff));
}

TEST_F (BridgeTest, AnUnusableAnnouncementFolderIsToldInTheLogAndTheStatusLine)
{
    const auto folder = bridge::announcementFolder();
    const auto elsewhere = folder.getSiblingFile ("anderswo");
    ASSERT_TRUE (elsewhere.createDirectory().wasOk());

    // A symbolic link at the folder's path pointing to the sibling folder, or a plain file at that
    // path.
    const std::function<void()> spoil[] = {
        [&] { ASSERT_TRUE (elsewhere.createSymbolicLink (folder, true)); },
        [&] { ASSERT_TRUE (folder.replaceWithText ("keine Ordner")); },
    };

    for (const auto& makeUnusable : spoil)
    {
        // Both deletions are needed, because the previous round may have left a folder, a link or
        // a file there.
        folder.deleteRecursively (false);
        folder.deleteFile();
        makeUnusable();

        switchOn();
        // Failing to announce must not stop the server from listening.
        EXPECT_TRUE (aiBridge->port.load() > 0) << "the bridge still listens";
        EXPECT_TRUE (aiBridge->statusText().endsWith (bridge::text (" · nicht angemeldet (Ordner nicht nutzbar) · noch keine Anfrage")))
            << aiBridge->statusText();
        EXPECT_TRUE (aiBridge->log.joinIntoString ("\n").contains (bridge::text ("Anmeldung nicht möglich: Ordner »") + folder.getFullPathName()))
            << aiBridge->log.joinIntoString ("\n");

        // A track name change rewrites the file: still unusable, logged only once.
        const auto lines = aiBridge->log.size();
        aiBridge->setTrackName ("Bass");
        EXPECT_EQ (aiBridge->log.size(), lines);
        aiBridge->setEnabled (false);
    }

    // Usable again: announced, and the status line says nothing more.
    folder.deleteFile();
    switchOn();
    EXPECT_TRUE (findAnnouncement (aiBridge->instanceId).has_value());
    EXPECT_FALSE (aiBridge->statusText().contains (bridge::text ("nicht angemeldet")));
}

TEST (BridgeProgramLocation, PointsToTheUserInstallFolderEvenWhenNothingIsInstalled)
{
    ScopedHome home;
    const auto expected = home.folder.getChildFile (".local/bin/glanzwerk-bridge");

    // The expected path holds only when neither system-wide location has the program.
    if (juce::File ("/usr/local/bin/glanzwerk-bridge").existsAsFile() || juce::File ("/usr/bin/glanzwerk-bridge").existsAsFile())
        GTEST_SKIP() << "a system-wide glanzwerk-bridge is installed on this machine";

    EXPECT_EQ (bridge::bridgeProgramFile(), expected);
    // The path is returned even though no file exists there.
    EXPECT_FALSE (bridge::bridgeProgramFile().existsAsFile());
}

TEST (BridgeProgramLocation, FindsTheUserInstall)
{
    ScopedHome home;
    const auto installed = home.folder.getChildFile (".local/bin/glanzwerk-bridge");
    ASSERT_TRUE (installed.getParentDirectory().createDirectory());
    // A file only needs to exist at the path to be found.
    ASSERT_TRUE (installed.replaceWithText ("#!/bin/sh\n"));

    EXPECT_EQ (bridge::bridgeProgramFile(), installed);
}
