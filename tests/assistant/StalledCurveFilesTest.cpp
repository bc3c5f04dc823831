#include "assistant/SongAnalysis.h"
#include "assistant/TargetCurveBuilder.h"
#include "assistant/TargetCurveStore.h"
#include "helpers/ScopedHome.h"
#include "helpers/SongFiles.h"
#include "helpers/StalledShare.h"
#include "helpers/WaitUntil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace stalled_curve_files_test
{
// Curves and songs on a network share that stopped answering: one silent file must neither hide
// the other curves nor keep the builder from ending a build or starting the next.

namespace
{
    constexpr int watchdogMs = 20000;

    float tone (int, juce::int64 n) { return 0.3f * (float) std::sin (0.3 * (double) n); }

    targets::Curve curveNamed (const juce::String& name)
    {
        targets::Curve curve;
        curve.name = name;
        targets::Song song;
        song.name = "Song";
        curve.songs.push_back (song);
        targets::aggregateCurve (curve);
        return curve;
    }

    /** HOME inside the share: the curve folder is written through the backing folder and read
        through the mount. */
    struct CurvesOnTheShare
    {
        CurvesOnTheShare()
        {
            if (share.failure().isNotEmpty())
                return;

            const auto backingHome = share.backingFolder().getChildFile ("home");
            backingHome.createDirectory();
            saved = home.pointTo (backingHome);

            for (const auto* name : { "Pop", "Rock", "Stumm" })
                saved = targets::saveCurve (curveNamed (name)) && saved;

            saved = home.pointTo (share.file ("home")) && saved;
        }

        ScopedHome home; // an empty folder of its own again at the end
        testing_support::StalledShare share;
        bool saved = true;
        const juce::String silent = "home/.config/Brannvik Audio/Glanzwerk/Zielkurven/Stumm.json";
    };
} // namespace

TEST (StalledCurveFiles, TheListShowsEveryCurveThatAnswersAndNamesTheSilentFile)
{
    // The file may stop answering when it is read, or already when it is looked at (its stat).
    for (const bool statStalls : { false, true })
    {
        SCOPED_TRACE (statStalls ? "stat held" : "read held");
        CurvesOnTheShare curves;
        ASSERT_TRUE (curves.share.failure().isEmpty()) << curves.share.failure();
        ASSERT_TRUE (curves.saved);
        ASSERT_EQ (targets::listCurves(), juce::StringArray ("Pop", "Rock", "Stumm")) << "all three through the mount";

        if (statStalls)
            curves.share.holdStat (curves.silent);
        else
            curves.share.holdRead (curves.silent);

        const auto listing = targets::listCurveFolder();

        // The listing returned while the silent file's request was still held.
        EXPECT_EQ (curves.share.heldNow (curves.silent), 1);
        ASSERT_EQ (listing.curves.size(), 2u);
        EXPECT_EQ (listing.curves[0].name, "Pop");
        EXPECT_EQ (listing.curves[1].name, "Rock");
        ASSERT_EQ (listing.silentFiles.size(), 1);
        EXPECT_EQ (listing.silentFiles[0].getFileName(), "Stumm.json");

        // Naming a learned curve goes on too; the silent file's name stays taken.
        EXPECT_EQ (targets::uniqueCurveName ("Pop"), "Pop 2");
        EXPECT_EQ (targets::uniqueCurveName ("Stumm"), "Stumm 2");
        EXPECT_EQ (curves.share.heldNow (curves.silent), 3) << "each listing left one reader in the silent file";

        // Those readers end once the file answers.
        curves.share.release (curves.silent);
        ASSERT_TRUE (testing_support::waitUntil ([&] { return curves.share.heldNow (curves.silent) == 0; }, watchdogMs));
        ASSERT_TRUE (curves.share.waitUntilClosed (curves.silent));
    }
}

TEST (StalledCurveFiles, CancelEndsABuildStuckInAReadAtOnceAndTheNextBuildRuns)
{
    ScopedHome home;
    testing_support::StalledShare share;
    ASSERT_TRUE (share.failure().isEmpty()) << share.failure();
    ASSERT_TRUE (song_files::writeWav (share.backingFolder().getChildFile ("fern.wav"), 8000.0, 1, 11 * 8000, tone, 16));
    song_files::TempFolder temp;
    const auto near = temp.file ("nah.wav");
    ASSERT_TRUE (song_files::writeWav (near, 8000.0, 1, 11 * 8000, tone, 16));

    targets::Builder builder;
    share.holdRead ("fern.wav");
    ASSERT_TRUE (builder.start ({ share.file ("fern.wav").getFullPathName() }, "Fern"));
    ASSERT_TRUE (share.waitForHeldRead ("fern.wav"));

    // "Abbrechen" returns while the read is still held, and the build is over.
    builder.stop();
    EXPECT_EQ (share.heldNow ("fern.wav"), 1);
    EXPECT_FALSE (builder.isThreadRunning());
    targets::Curve curve;
    juce::String status;
    ASSERT_TRUE (builder.takeResult (curve, status));
    EXPECT_EQ (status, "Abgebrochen.");

    // The next build starts and finishes while the first worker is still stuck.
    ASSERT_TRUE (builder.start ({ near.getFullPathName() }, "Nah"));
    ASSERT_TRUE (testing_support::waitUntil ([&] { return ! builder.isThreadRunning(); }, watchdogMs));
    ASSERT_TRUE (builder.takeResult (curve, status));
    EXPECT_EQ (status, juce::String::fromUTF8 ("\xc2\xbbNah\xc2\xab aus 1 Songs gelernt."));
    EXPECT_EQ (curve.songs.size(), 1u);
    EXPECT_EQ (builder.processed.load(), 1);
    EXPECT_EQ (share.heldNow ("fern.wav"), 1);

    // The first worker ends on its own once its read returns, writing nothing the builder shows.
    share.release ("fern.wav");
    ASSERT_TRUE (share.waitUntilClosed ("fern.wav"));
}

TEST (StalledCurveFiles, DestroyingABuilderStuckInAReadReturnsWhileTheReadIsHeldAndSavesNothing)
{
    ScopedHome home;
    testing_support::StalledShare share;
    ASSERT_TRUE (share.failure().isEmpty()) << share.failure();
    ASSERT_TRUE (song_files::writeWav (share.backingFolder().getChildFile ("fern.wav"), 8000.0, 1, 11 * 8000, tone, 16));

    auto builder = std::make_unique<targets::Builder>();
    share.holdRead ("fern.wav");
    ASSERT_TRUE (builder->start ({ share.file ("fern.wav").getFullPathName() }, "Ende"));
    ASSERT_TRUE (share.waitForHeldRead ("fern.wav"));

    // The destructor only cancels: it returns while the worker is still in its read.
    builder.reset();
    EXPECT_EQ (share.heldNow ("fern.wav"), 1);

    share.release ("fern.wav");
    ASSERT_TRUE (share.waitUntilClosed ("fern.wav"));
    EXPECT_FALSE (targets::curveExists ("Ende"));
}
} // namespace stalled_curve_files_test
