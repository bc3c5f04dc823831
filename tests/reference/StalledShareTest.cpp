#include "helpers/StalledShare.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

// The stand-in for a share that stopped answering must hold exactly what a test asks it to, answer
// everything else meanwhile, and come down cleanly with requests still held.
TEST (StalledShare, AHeldRequestBlocksOnlyItsOwnNameAndTheShareUnmountsWhileOneIsHeld)
{
    // Declared before the share: whatever happens, the share answers its held requests on its way
    // out before these wait for the threads that made them.
    std::future<void> statting, reading;
    std::atomic<bool> statReturned { false }, readReturned { false };

    {
        testing_support::StalledShare share;
        ASSERT_TRUE (share.failure().isEmpty()) << share.failure();

        // The held stat in a folder of its own: it holds the lookups of its folder.
        ASSERT_TRUE (share.backingFolder().getChildFile ("leise").createDirectory());
        ASSERT_TRUE (share.backingFolder().getChildFile ("leise/still.txt").replaceWithText ("eins"));
        ASSERT_TRUE (share.backingFolder().getChildFile ("stumm.txt").replaceWithText ("zwei"));
        ASSERT_TRUE (share.backingFolder().getChildFile ("frei.txt").replaceWithText ("drei"));
        share.holdStat ("leise/still.txt");
        share.holdRead ("stumm.txt");

        const auto still = share.file ("leise/still.txt"), stumm = share.file ("stumm.txt");
        statting = std::async (std::launch::async, [&statReturned, still] { still.existsAsFile(); statReturned = true; });
        reading = std::async (std::launch::async, [&readReturned, stumm] { stumm.loadFileAsString(); readReturned = true; });
        ASSERT_TRUE (share.waitForHeldStat ("leise/still.txt"));
        ASSERT_TRUE (share.waitForHeldRead ("stumm.txt"));

        // Both are held, and a third name answers all the same.
        EXPECT_EQ (share.file ("frei.txt").loadFileAsString(), "drei");
        EXPECT_TRUE (share.file ("stumm.txt").existsAsFile()) << "its stat is not held, only its read";
        EXPECT_FALSE (statReturned.load());
        EXPECT_FALSE (readReturned.load());

        share.release ("leise/still.txt");
        statting.wait();
        EXPECT_TRUE (statReturned.load());
        EXPECT_EQ (share.heldNow ("stumm.txt"), 1);
        // The read is still held as the share goes away.
    }

    reading.wait();
    EXPECT_TRUE (readReturned.load());
}
