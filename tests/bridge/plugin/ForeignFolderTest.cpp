/*
 * Checks how the bridge treats its announcement folder according to who owns it. A folder handed
 * to another user, whether directly or through a symbolic link of ours, is classified foreign and
 * gives the refusal text. The bridge then stays enabled but unannounced and writes, deletes and
 * re-modes nothing there. A missing folder is classified missing and becomes ours once the bridge
 * is switched on. Handing a folder over needs root, so the first two tests skip without it.
 */
#include "BridgeFixture.h"

#include "bridge/plugin/AnnouncementWriter.h"
#include "bridge/plugin/FolderOwner.h"
#include "helpers/ForeignOwner.h"

// An announcement folder that another user owns could have its files renamed, replaced or planted
// by that user whatever its permissions: the bridge neither writes into it nor reads from it, and
// says so in its log, naming the folder.
namespace
{
    // The expected log text, with the full path between the guillemets; the tests compare it
    // whole, so any change to the bridge's wording must be made here too.
    juce::String refusalFor (const juce::File& folder)
    {
        return juce::String::fromUTF8 ("Der Ordner »") + folder.getFullPathName()
             + juce::String::fromUTF8 ("« gehört einem anderen Benutzer und wird nicht benutzt. "
                                       "Bitte löschen oder dem eigenen Benutzer übergeben.");
    }

    // A well-formed announcement, so an empty read of the folder shows the folder was refused, not
    // that the file failed to parse.
    bridge::Announcement plantedAnnouncement()
    {
        bridge::Announcement planted;
        planted.instanceId = "0badf00d";
        planted.port = 1234;
        planted.token = "feindlich";
        return planted;
    }
} // namespace

TEST_F (BridgeTest, AFolderOfAnotherUserIsNeitherTakenOverNorRead)
{
    const auto folder = bridge::announcementFolder();
    ASSERT_TRUE (folder.createDirectory().wasOk());
    const auto planted = bridge::announcementFileFor (folder, "0badf00d");
    ASSERT_TRUE (planted.replaceWithText (bridge::formatAnnouncement (plantedAnnouncement())));
    // The mode is fixed before the handover so that modeOf can later show the bridge did not
    // change it.
    ASSERT_TRUE (::chmod (folder.getFullPathName().toRawUTF8(), 0755) == 0);

    if (! giveToNobody (folder))
        GTEST_SKIP() << "only root can hand a folder to another user";

    // The readers refuse on their own too: the folder is classified foreign and readAnnouncements
    // returns nothing, although a valid file sits there.
    EXPECT_EQ (bridge::folderOwner (folder), bridge::FolderOwner::foreign);
    EXPECT_EQ (bridge::foreignFolderRefusal (folder), refusalFor (folder));
    EXPECT_TRUE (bridge::readAnnouncements (folder).empty());

    aiBridge->setEnabled (true);
    EXPECT_TRUE (aiBridge->enabled.load()); // the bridge runs, only unannounced
    EXPECT_TRUE (aiBridge->unannounced);
    EXPECT_TRUE (aiBridge->log.joinIntoString ("\n").contains (refusalFor (folder))) << aiBridge->log.joinIntoString ("\n");
    EXPECT_FALSE (bridge::announcementFileFor (folder, aiBridge->instanceId).exists());
    EXPECT_EQ (modeOf (folder), 0755);
    EXPECT_TRUE (isOwnedByNobody (folder));
    EXPECT_TRUE (planted.existsAsFile()); // nothing of theirs is deleted either

    // A direct write is refused as well, and the folder still holds just the planted file.
    EXPECT_FALSE (bridge::writeAnnouncement (folder, plantedAnnouncement()));
    EXPECT_EQ (folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*").size(), 1);

    aiBridge->setEnabled (false);
    EXPECT_TRUE (planted.existsAsFile());
}

TEST_F (BridgeTest, ALinkOfOursIntoAnotherUsersFolderIsRefusedLikeTheFolder)
{
    // The foreign target lives under HOME, and the link to it is created at the announcement
    // folder's own path, whose parent must exist first.
    const auto foreign = juce::File (juce::SystemStats::getEnvironmentVariable ("HOME", {})).getChildFile ("fremd");
    ASSERT_TRUE (foreign.createDirectory().wasOk());
    const auto folder = bridge::announcementFolder();
    ASSERT_TRUE (folder.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (foreign.createSymbolicLink (folder, false));

    if (! giveToNobody (foreign))
        GTEST_SKIP() << "only root can hand a folder to another user";

    // Ownership is judged by the link's target, which belongs to another user, not by the link,
    // which is ours.
    EXPECT_EQ (bridge::folderOwner (folder), bridge::FolderOwner::foreign);
    EXPECT_EQ (bridge::foreignFolderRefusal (folder), refusalFor (folder));

    aiBridge->setEnabled (true);
    EXPECT_TRUE (aiBridge->unannounced);
    EXPECT_TRUE (aiBridge->log.joinIntoString ("\n").contains (refusalFor (folder))) << aiBridge->log.joinIntoString ("\n");
    // Nothing was written through the link into the other user's folder.
    EXPECT_TRUE (foreign.findChildFiles (juce::File::findFiles, false).isEmpty());
}

TEST_F (BridgeTest, OurOwnFolderAndAMissingOneAreUsedAsBefore)
{
    const auto folder = bridge::announcementFolder();
    // Before switching on, the folder does not exist yet; a missing folder gives no refusal text.
    EXPECT_EQ (bridge::folderOwner (folder), bridge::FolderOwner::missing);
    EXPECT_TRUE (bridge::foreignFolderRefusal (folder).isEmpty());

    switchOn();
    // switchOn creates the folder as ours and the instance's announcement can then be found.
    EXPECT_EQ (bridge::folderOwner (folder), bridge::FolderOwner::ours);
    EXPECT_FALSE (aiBridge->unannounced);
    EXPECT_TRUE (findAnnouncement (aiBridge->instanceId).has_value());
}
