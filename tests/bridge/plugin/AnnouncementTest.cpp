/*
 * Checks, through the BridgeTest fixture, how a switched-on bridge announces itself in a per-user
 * folder and how announcements are removed again. The helpers in the anonymous namespace read
 * permission bits with stat, plant foreign files in the announcement folder, obtain a port that
 * was free a moment ago and is no longer listened on, and build announcement texts with
 * formatAnnouncement so planted files match the writer's own format. Most tests switch the bridge
 * on or off and then inspect the folder, the parsed JSON, and the bridge's port and token. The
 * clean-up tests plant files before switchOn, or call removeDeadAnnouncements directly with their
 * own probe callback.
 */
#include "BridgeFixture.h"

#include "bridge/plugin/AnnouncementWriter.h"
#include "bridge/plugin/BridgeTexts.h"
#include "bridge/plugin/PrivateFiles.h"

#include <sys/stat.h>

namespace
{
    // Returns the permission bits of the path, for example 0700 or 0600, or -1 when stat fails, so
    // a missing file fails the comparison instead of aborting the test.
    int permissionsOf (const juce::File& file)
    {
        struct stat info {};
        // Masking with 0777 drops the file-type bits and the setuid, setgid and sticky bits, so a
        // directory with mode 0700 compares equal to the plain number 0700.
        return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 ? (int) (info.st_mode & 0777) : -1;
    }

    // Writes the text under the given name in the announcement folder and replaces any file
    // already there; the callers create the folder first with createPrivateFolder.
    juce::File writeForeignFile (const juce::String& name, const juce::String& text)
    {
        const auto file = bridge::announcementFolder().getChildFile (name);
        file.replaceWithText (text);
        return file;
    }

    /** A port on 127.0.0.1 that nobody listens on any more. */
    int closedPort()
    {
        // Port 0 lets the system pick a free port. The listener closes when socket is destroyed at
        // the end of the function, so the returned port was just free and now has nobody listening
        // on it.
        juce::StreamingSocket socket;
        socket.createListener (0, "127.0.0.1");
        return socket.getBoundPort();
    }

    // Builds a text in the writer's own format, stamped with the current network namespace, so the
    // clean-up treats it as a local instance unless the caller edits the text afterwards.
    juce::String staleAnnouncement (const juce::String& id, int port, const juce::String& token)
    {
        bridge::Announcement stale;
        stale.instanceId = id;
        stale.port = port;
        stale.token = token;
        stale.network = bridge::networkNamespace();
        return bridge::formatAnnouncement (stale);
    }

    // Also true for an empty string, because containsOnly has nothing to reject; the callers check
    // the length separately.
    bool isLowercaseHex (const juce::String& text) { return text.containsOnly ("0123456789abcdef"); }
} // namespace

TEST_F (BridgeTest, AnnouncesItselfInAPrivateFileWithTheAgreedKeysAndLineEnds)
{
    // The quotes and the newline in the name check that JSON escaping keeps them, and that the
    // embedded newline does not break the CR LF line structure checked below.
    aiBridge->setTrackName ("Gesang \"Lead\"\nzweite Zeile");
    // Whole seconds, as the announcement writes its time.
    const auto before = juce::Time::currentTimeMillis() / 1000 * 1000;
    switchOn();
    // Only before is floored to whole seconds (12345678 becomes 12345000), so a creation time
    // written with second precision still falls inside the window.
    const auto after = juce::Time::currentTimeMillis();

    const auto folder = bridge::announcementFolder();
    const auto file = folder.getChildFile (aiBridge->instanceId + ".json");
    ASSERT_TRUE (file.existsAsFile());

    // The folder is open to its owner alone and the file is readable and writable by its owner
    // alone, since the file carries the token.
    EXPECT_EQ (permissionsOf (folder), 0700);
    EXPECT_EQ (permissionsOf (file), 0600);

    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    const auto text = bytes.toString();
    EXPECT_FALSE (text.startsWith (juce::String::fromUTF8 ("\xef\xbb\xbf")));
    // Greater than 0, not just different from -1: the text must contain a CR LF, and must not
    // begin with one.
    EXPECT_GT (text.indexOf ("\r\n"), 0);
    // Once every CR LF pair is removed, any newline left would be a line ending in a bare LF.
    EXPECT_EQ (text.replace ("\r\n", "").indexOfChar ('\n'), -1) << "every line ends in CR LF";
    EXPECT_EQ (text.indexOf ("pid"), -1);

    const auto json = juce::JSON::parse (text);
    const juce::StringArray expectedKeys { "protokoll", "plugin", "version", "instanz", "port", "token", "spur", "erstellt", "netz" };
    juce::StringArray keys;

    // The keys are collected in the order the parser keeps them, so comparing the StringArrays
    // checks their order as well as the set.
    for (const auto& property : json.getDynamicObject()->getProperties())
        keys.add (property.name.toString());

    EXPECT_EQ (keys, expectedKeys);
    EXPECT_EQ ((int) json["protokoll"], 1);
    EXPECT_EQ (json["plugin"].toString(), "Glanzwerk");
    EXPECT_EQ (json["version"].toString(), GLANZWERK_PROJECT_VERSION);
    EXPECT_EQ (json["instanz"].toString(), aiBridge->instanceId);
    EXPECT_EQ ((int) json["port"], aiBridge->port.load());
    // Only the length and the alphabet are checked here; the next test shows that the value
    // changes at each switch-on.
    EXPECT_EQ (json["token"].toString().length(), 48);
    EXPECT_TRUE (isLowercaseHex (json["token"].toString()));
    EXPECT_EQ (json["spur"].toString(), "Gesang \"Lead\"\nzweite Zeile");
    const auto created = juce::Time::fromISO8601 (json["erstellt"].toString()).toMilliseconds();
    EXPECT_GE (created, before) << "written at the switch-on, not earlier";
    EXPECT_LE (created, after) << "written at the switch-on, not later";
    EXPECT_EQ (json["netz"].toString(), bridge::networkNamespace());
    EXPECT_TRUE (json["netz"].toString().startsWith ("net:[")) << "the namespace the port is open in";

    EXPECT_EQ (aiBridge->instanceId.length(), 8);
    EXPECT_TRUE (isLowercaseHex (aiBridge->instanceId));

    // No temporary file is left beside it.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 1);
}

TEST_F (BridgeTest, EverySwitchOnDrawsAFreshTokenAndRefusesTheOldOne)
{
    const auto firstToken = switchOn();
    const auto file = findAnnouncement (aiBridge->instanceId)->file;
    const auto id = aiBridge->instanceId;

    // Switching off deletes the file and sets the port back to 0 before the second switch-on.
    aiBridge->setEnabled (false);
    EXPECT_FALSE (file.exists());
    EXPECT_EQ (aiBridge->port.load(), 0);

    const auto secondToken = switchOn();
    // The instance id survives the off and on cycle; only the token is drawn anew.
    EXPECT_EQ (aiBridge->instanceId, id);
    EXPECT_EQ (secondToken.length(), 48);
    EXPECT_NE (secondToken, firstToken);

    // The request goes over a fresh connection to the current port while the test thread serves
    // the message queue, so an answer produced on the message thread can arrive.
    const auto refused = exchangeWhilePumping (requestLine (firstToken, "vorschlag"));
    ASSERT_TRUE (refused.has_value());
    // The old token is answered with the accessDenied text under fehler; the connection is not
    // just dropped.
    EXPECT_EQ (juce::JSON::parse (*refused)["fehler"].toString(), bridge::text (bridge::texts::accessDenied));

    const auto answered = exchangeWhilePumping (requestLine (secondToken, "vorschlag"));
    ASSERT_TRUE (answered.has_value());
    EXPECT_TRUE ((bool) juce::JSON::parse (*answered)["ok"]);
}

TEST_F (BridgeTest, ATrackNameFromAnotherThreadIsWrittenOnTheMessageThread)
{
    switchOn();

    // setTrackName is called off the message thread, the way a host may report a rename.
    std::thread host ([this] { aiBridge->setTrackName ("Bass"); });
    host.join();

    // Nothing is written off the message thread; the rewrite waits for it.
    EXPECT_EQ (findAnnouncement (aiBridge->instanceId)->trackName, "");
    EXPECT_EQ (aiBridge->getTrackName(), "Bass");

    // Messages are pumped until the file shows the new name, which proves that the rewrite was
    // queued rather than lost.
    EXPECT_TRUE (pumpMessagesUntil ([this] { return findAnnouncement (aiBridge->instanceId)->trackName == "Bass"; }));

    // A rename that arrives after the switch-off must not bring the file back.
    std::thread lateHost ([this] { aiBridge->setTrackName ("Drums"); });
    lateHost.join();
    // Switching off before pumping puts the late rename's message behind the switch-off, so when
    // that message runs the bridge is already off.
    aiBridge->setEnabled (false);
    EXPECT_TRUE (pumpMessagesPostedSoFar()); // the late rename's own message among them
    EXPECT_FALSE (findAnnouncement (aiBridge->instanceId).has_value());
    EXPECT_EQ (bridge::announcementFolder().getNumberOfChildFiles (juce::File::findFiles), 0);
}

TEST_F (BridgeTest, SwitchingOnRemovesOnlyAnnouncementsOfInstancesThatNoLongerAnswer)
{
    // Another live instance in the same folder.
    AiBridge other (processor);
    // The other instance stays enabled for the whole test, so its port answers the probe and its
    // file has to survive.
    other.setEnabled (true);
    const auto otherFile = findAnnouncement (other.instanceId)->file;

    bridge::createPrivateFolder (bridge::announcementFolder());
    // One closed port serves all the planted files, so only each file's content decides whether it
    // is removed.
    const auto deadPort = closedPort();
    // This file has the current protocol, a port, a 48-character token and the local namespace,
    // and nobody listens on its port, so it is the one the clean-up has to delete.
    const auto stale = writeForeignFile ("deadbeef.json", staleAnnouncement ("deadbeef", deadPort, juce::String::repeatedString ("a", 48)));
    // The replace depends on formatAnnouncement writing the key as "protokoll": 1 with exactly one
    // space after the colon.
    const auto otherVersion = writeForeignFile ("v2.json", staleAnnouncement ("00000002", deadPort, "t").replace ("\"protokoll\": 1", "\"protokoll\": 2"));
    const auto noPort = writeForeignFile ("p0.json", staleAnnouncement ("00000003", 0, "t"));
    const auto noToken = writeForeignFile ("nt.json", staleAnnouncement ("00000004", deadPort, ""));
    const auto array = writeForeignFile ("arr.json", "[1, 2]");
    // A dot-prefixed name, like a temporary file, is expected to stay, whatever the file contains.
    const auto hidden = writeForeignFile (".deadbeef_temp1234.json", staleAnnouncement ("deadbeef", deadPort, "t"));
    // An instance in another network namespace (a sandboxed host) never answers from here: it is not dead.
    const auto elsewhere = writeForeignFile ("feedface.json", staleAnnouncement ("feedface", deadPort, "t")
                                                                  .replace (bridge::networkNamespace(), "net:[1]"));

    switchOn();

    EXPECT_FALSE (stale.exists());
    EXPECT_TRUE (otherFile.existsAsFile());

    for (const auto& untouched : { otherVersion, noPort, noToken, array, hidden, elsewhere })
        EXPECT_TRUE (untouched.existsAsFile()) << untouched.getFileName();
}

TEST_F (BridgeTest, TheCleanUpSparesAFileThatWasRewrittenWhileItsPortWasProbed)
{
    const auto folder = bridge::announcementFolder();
    bridge::createPrivateFolder (folder);
    const auto oldToken = juce::String::repeatedString ("b", 48);
    // The port comes from closedPort, so a real probe would find this instance dead.
    const auto file = writeForeignFile ("cafecafe.json", staleAnnouncement ("cafecafe", closedPort(), oldToken));

    // The instance comes back with a new port and token while its old port is being probed.
    const auto removed = bridge::removeDeadAnnouncements (folder, "00000000", [&] (int)
    {
        // The callback gets the probed port and reports it closed by returning false, but first
        // rewrites the file with a new port and token; a file that changed after it was read must
        // not be deleted.
        file.replaceWithText (staleAnnouncement ("cafecafe", 4321, juce::String::repeatedString ("c", 48)));
        return false;
    });

    // The return value counts the deleted files, so 0 also shows that the file was not deleted and
    // then written again.
    EXPECT_EQ (removed, 0);
    EXPECT_TRUE (file.existsAsFile());
}

TEST_F (BridgeTest, DestroyingTheProcessorSwitchesItsBridgeOffAndDeletesItsFile)
{
    auto owner = std::make_unique<GlanzwerkProcessor>();
    owner->aiBridge->setEnabled (true);
    const auto announced = findAnnouncement (owner->aiBridge->instanceId);
    ASSERT_TRUE (announced.has_value());

    // Destroying the processor has to take its bridge down: the file disappears and the announced
    // port stops accepting connections.
    owner.reset();
    EXPECT_FALSE (announced->file.exists());
    EXPECT_FALSE (bridge::portAcceptsConnection (announced->port, 150));
}
