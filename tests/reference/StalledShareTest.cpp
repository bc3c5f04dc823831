#include "helpers/StalledShare.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

// The stand-in for a share that stopped answering must hold exactly what a test asks it to, answer
// everything else meanwhile, and come down cleanly with requests still held.
TEST (StalledShare, AHeldRequestBlocksOnlyItsOwnNameAndTheShareUnmountsWhileOneIsHeld)
{
    std::thread statting, reading;
    std::atomic<bool> statReturned { false }, readReturned { false };

    {
        testing_support::StalledShare share;
        ASSERT_TRUE (share.failure().isEmpty()) << share.failure();

        ASSERT_TRUE (share.backingFolder().getChildFile ("still.txt").replaceWithText ("eins"));
        ASSERT_TRUE (share.backingFolder().getChildFile ("stumm.txt").replaceWithText ("zwei"));
        ASSERT_TRUE (share.backingFolder().getChildFile ("frei.txt").replaceWithText ("drei"));
        share.holdStat ("still.txt");
        share.holdRead ("stumm.txt");

        statting = std::thread ([&] { share.file ("still.txt").existsAsFile(); statReturned = true; });
        reading = std::thread ([&] { share.file ("stumm.txt").loadFileAsString(); readReturned = true; });
        ASSERT_TRUE (share.waitForHeldStat ("still.txt"));
        ASSERT_TRUE (share.waitForHeldRead ("stumm.txt"));

        // Both are held, and a third name answers all the same.
        EXPECT_EQ (share.file ("frei.txt").loadFileAsString(), "drei");
        EXPECT_TRUE (share.file ("stumm.txt").existsAsFile()) << "its stat is not held, only its read";
        EXPECT_FALSE (statReturned.load());
        EXPECT_FALSE (readReturned.load());

        share.release ("still.txt");
        statting.join();
        EXPECT_TRUE (statReturned.load());
        EXPECT_EQ (share.heldNow ("stumm.txt"), 1);
        // The read is still held as the share goes away.
    }

    reading.join();
    EXPECT_TRUE (readReturned.load());
}
