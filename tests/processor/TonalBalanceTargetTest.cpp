/*
 * Checks how a third-octave band curve is folded into octave levels, and how the tonal balance
 * target follows the match reference. octavePowerMeans is probed with single raised bands and edge
 * values. The processor test loads a low-rate noise file as reference, compares the target for
 * choice 7 with power means taken from the reference curve, and checks that the timer copies that
 * target to the audio-side atomics.
 */
#include "helpers/ReferenceAnalysis.h"
#include "helpers/ReferenceFiles.h"

#include "processor/GlanzwerkProcessor.h"
#include "processor/OctavePowerMean.h"

#include <gtest/gtest.h>

namespace tonal_balance_target_test
{
namespace
{
    // A curve with every band at the same level, so that any one band set afterwards stands out.
    BandCurve flat (float levelDb)
    {
        BandCurve curve;
        curve.fill (levelDb);
        return curve;
    }

    // Copies one row of the built-in target table into the array type getTonalBalanceTarget
    // returns, so the two compare with EXPECT_EQ.
    std::array<float, octaveBandCount> builtinRow (int row)
    {
        std::array<float, octaveBandCount> values {};
        std::copy (builtinToneCurves[row], builtinToneCurves[row] + octaveBandCount, values.begin());
        return values;
    }
} // namespace

TEST (OctavePowerMeans, EachBandBelongsToOneOctaveAndOnlyMeasuredBandsCount)
{
    // Octave k (31.5 Hz · 2^k) gathers bands 3k + 1 … 3k + 3; band 0 (19.7 Hz) belongs to none.
    for (int band = 0; band < bandCurveSize; ++band)
    {
        auto curve = flat (-140.0f);
        curve[(size_t) band] = 6.0f;
        // With the floor at -100 dB, every band at -140 counts as unmeasured, so only the raised
        // band can feed an octave.
        const auto levels = octavePowerMeans (curve, -100.0f);

        for (int k = 0; k < octaveBandCount; ++k)
        {
            const bool member = band >= 3 * k + 1 && band <= 3 * k + 3;
            // An octave with no measured band reads 0, and an octave with one measured band reads
            // that band's level, here 6 dB.
            EXPECT_EQ (levels[(size_t) k], member ? 6.0f : 0.0f) << "band " << band << ", octave " << k;
        }
    }

    // Each case sets the three bands of one octave. Levels at or below the floor and NaN are left
    // out of the mean instead of pulling it down.
    struct Case { const char* what; float a, b, c, floorDb, expected; };
    const Case cases[] = {
        { "two unmeasured bands", -140.0f, -3.0f, -140.0f, -100.0f, -3.0f },
        { "at the floor", -100.0f, -100.0f, -100.0f, -100.0f, 0.0f },
        { "just above the floor", -99.0f, -140.0f, -140.0f, -100.0f, -99.0f },
        { "not a number", std::nanf (""), -6.0f, -6.0f, -100.0f, -6.0f },
    };

    for (const auto& c : cases)
    {
        auto curve = flat (-30.0f);
        curve[16] = c.a; // the 1 kHz octave
        curve[17] = c.b;
        curve[18] = c.c;
        const auto levels = octavePowerMeans (curve, c.floorDb);

        // Octave 5 gathers bands 16 to 18 (5·3+1 … 5·3+3).
        EXPECT_NEAR (levels[5], c.expected, 1e-4) << c.what;
        // Octave 4 (bands 13 to 15) stays at the flat -30, so the edits do not leak into a
        // neighbour.
        EXPECT_NEAR (levels[4], -30.0f, 1e-4) << c.what;
    }
}

TEST (TonalBalanceTarget, TheReferenceChoiceFollowsTheMatchReference)
{
    GlanzwerkProcessor processor;

    // Without a reference the choice stands on the first built-in target.
    processor.setParameterValue ("bal_target", 7.0f);
    // Choice 7 takes its values from the reference; with no reference loaded it falls back to row
    // 0.
    EXPECT_EQ (processor.getTonalBalanceTarget(), builtinRow (0));

    // An 8 kHz file measures nothing above 3.6 kHz: of the 4 kHz octave only its lowest band counts,
    // and the 8 and 16 kHz octaves have no band at all.
    testing_support::TemporaryFolder folder;
    constexpr double fileRate = 8000.0;
    juce::Random random (11);
    const auto file = testing_support::writeAudioFileIn (folder, "rauschen.wav", fileRate, 1, (int) fileRate * 5, [&] (int, juce::int64)
                                       { return 0.3f * (random.nextFloat() * 2.0f - 1.0f); });
    ASSERT_TRUE (processor.loadReference (file));
    ASSERT_TRUE (testing_support::waitForReference (processor));
    ASSERT_TRUE (processor.isReferenceValid());
    const auto reference = processor.getMatchReferenceCurve();
    // Band 26 lies above what the 8 kHz file can hold, so the reference marks it unmeasured at
    // -140.
    ASSERT_EQ (reference[26], -140.0f);

    processor.setParameterValue ("bal_target", 7.0f);
    const auto target = processor.getTonalBalanceTarget();

    for (int k = 0; k < 7; ++k)
    {
        double power = 0.0;

        for (int j = 3 * k + 1; j <= 3 * k + 3; ++j)
            power += std::pow (10.0, reference[(size_t) j] / 10.0);

        // The mean of the three powers, back in dB: for bands at 0, 0 and -140 dB that is
        // 10·log10(2/3) ≈ -1.76 dB.
        EXPECT_NEAR (target[(size_t) k], 10.0 * std::log10 (power / 3.0), 1e-3) << "octave " << k;
    }

    // Octave 7 spans bands 22 to 24, and only band 22 is measured, so the target equals that band
    // alone.
    EXPECT_NEAR (target[7], reference[22], 1e-3);
    EXPECT_EQ (target[8], 0.0f);
    EXPECT_EQ (target[9], 0.0f);

    // The timer hands it to the audio thread.
    processor.timerCallback();

    // Exact equality holds because the timer copies the values unchanged.
    for (int k = 0; k < octaveBandCount; ++k)
        EXPECT_EQ (processor.parameterPointers->tonalBalanceTarget[k].load(), target[(size_t) k]) << "octave " << k;

    // The other choices are not touched by the reference.
    for (const int choice : { 0, 3, 6 })
    {
        processor.setParameterValue ("bal_target", (float) choice);
        EXPECT_EQ (processor.getTonalBalanceTarget(), builtinRow (choice)) << choice;
    }

    processor.clearReference();
    processor.setParameterValue ("bal_target", 7.0f);
    // Clearing the reference sends choice 7 back to the built-in row 0.
    EXPECT_EQ (processor.getTonalBalanceTarget(), builtinRow (0)) << "after clearing";
}
} // namespace tonal_balance_target_test
