/*
 * Tests the target side of the assistant. normaliseCurve shifts a band curve so that its midrange
 * mean is zero, and toneTargetCurve picks a built-in octave row, the reference or the own curve by
 * tone choice. toneTargetChoices lists the names in choice order, and resolveLoudnessTarget turns
 * the loudness choice into a LUFS target. The tests pin the edges: which bands count as data, how
 * out-of-range choices clamp, and when a choice falls back to the neutral row or to -11 LUFS.
 */
#include "assistant/AssistantTargets.h"
#include "assistant/ToneTargets.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    BandCurve filledCurve (float levelDb)
    {
        BandCurve curve;
        curve.fill (levelDb);
        return curve;
    }

    AssistantContext contextWithTone (int toneChoice)
    {
        AssistantContext context;
        context.toneChoice = toneChoice;
        return context;
    }

    // Compares every band within a float tolerance and names the band on failure.
    void expectCurvesEqual (const BandCurve& actual, const BandCurve& expected)
    {
        for (size_t i = 0; i < actual.size(); ++i)
            EXPECT_FLOAT_EQ (actual[i], expected[i]) << "band " << i;
    }
} // namespace

TEST (NormaliseCurve, ShiftsEveryBandSoThatTheMidrangeWithDataAveragesZero)
{
    // Without any data the curve stays as it is.
    expectCurvesEqual (normaliseCurve (filledCurve (-140.0f)), filledCurve (-140.0f));

    // Only bands 11 … 23 count; band 10 (198 Hz) and band 24 (5.04 kHz) never do, however loud.
    auto curve = filledCurve (-20.0f);
    curve[10] = 50.0f;
    curve[24] = 50.0f;
    auto normalised = normaliseCurve (curve);
    // The mean of bands 11 … 23 is -20, so every band moves up 20 dB: band 17 goes to 0, band 10
    // from 50 to 70 and band 0 from -20 to 0.
    EXPECT_FLOAT_EQ (normalised[17], 0.0f);
    EXPECT_FLOAT_EQ (normalised[10], 70.0f);
    EXPECT_FLOAT_EQ (normalised[0], 0.0f);

    // A midrange band at exactly -130 dB holds no data and stays out of the mean; -129.9 counts.
    const struct { float level; float expectedMean; } edges[] = {
        { -130.0f, -10.0f },
        { -129.9f, (-10.0f * 12 - 129.9f) / 13 },
    };

    for (const auto& e : edges)
    {
        auto withEdge = filledCurve (-10.0f);
        withEdge[15] = e.level;
        const auto result = normaliseCurve (withEdge);
        // With -129.9 in band 15 the mean over 13 bands is (-120 - 129.9) / 13 ≈ -19.22 dB.
        EXPECT_NEAR (result[11], -10.0f - e.expectedMean, 1e-4) << e.level;
        EXPECT_NEAR (result[15], e.level - e.expectedMean, 1e-4) << "bands without data are shifted too";
    }
}

TEST (NormaliseCurve, NonFiniteBandsStayOutOfTheMean)
{
    for (float bad : { std::nanf (""), INFINITY, -INFINITY })
    {
        auto curve = filledCurve (-10.0f);
        curve[17] = bad;
        const auto result = normaliseCurve (curve);
        // The bad band is left out, so the mean of the other twelve midrange bands is -10 and the
        // finite bands land on 0.
        EXPECT_FLOAT_EQ (result[11], 0.0f) << bad;
        EXPECT_FLOAT_EQ (result[30], 0.0f) << bad;
    }
}

TEST (ToneTargetCurve, BalancedTargetInterpolatesTheOctaveRowOntoTheBandCentres)
{
    const auto curve = toneTargetCurve (contextWithTone (0));

    // Bands 0 … 2 share one value because the row is flat below its first point.
    const struct { int band; float db; } figures[] = {
        { 0, 2.45f }, { 1, 2.45f }, { 2, 2.45f }, { 5, 4.43f }, { 17, 0.45f },
        { 23, -2.03f }, { 29, -7.5f }, { 30, -7.55f },
    };

    for (const auto& f : figures)
        EXPECT_NEAR (curve[(size_t) f.band], f.db, 0.005) << "band " << f.band;

}

TEST (ToneTargetCurve, EachBuiltInRowIsNormalisedAndFollowsItsOctavePoints)
{
    for (int row = 0; row < toneTargetCount; ++row)
    {
        const auto curve = toneTargetCurve (contextWithTone (row));
        double midrange = 0.0;

        // Bands 11 … 23 are the thirteen midrange bands that normaliseCurve averages.
        for (int i = 11; i <= 23; ++i)
            midrange += curve[(size_t) i];

        EXPECT_NEAR (midrange / 13.0, 0.0, 1e-5) << "row " << row;

        // Flat below 31.5 Hz and at the 16 kHz point above it: the ends keep the row's span.
        const auto& points = builtinToneCurves[row];
        // points[0] and points[9] are the row's ends, so the span from band 0 to band 30 equals
        // the row's span.
        EXPECT_NEAR (curve[30] - curve[0], points[9] - points[0], 1e-5) << "row " << row;
        EXPECT_FLOAT_EQ (curve[0], curve[2]) << "row " << row;
    }
}

TEST (ToneTargetCurve, CurveChoicesWithoutTheirCurveFallBackToTheNeutralRow)
{
    const auto balanced = toneTargetCurve (contextWithTone (0));
    const auto flat = filledCurve (0.0f); // what the flat reference and own curves normalise to

    // The choice is clamped to 0 … 8 as the Tonbalance's bal_target is, so both read one target.
    const struct { int tone; bool hasReference; bool hasOwnCurve; const BandCurve& expected; bool fallsBack; } cases[] = {
        { 7, false, true, balanced, true },    // no reference: "Ausgewogen"
        { 8, true, false, balanced, true },    // no own curve: "Ausgewogen" as well
        { 7, true, false, flat, false },
        { 8, false, true, flat, false },
        { 9, true, true, flat, false },        // beyond the list: the own curve, as bal_target 8
        { 42, false, false, balanced, true },
        { -1, true, true, balanced, false },
        { 6, false, false, toneTargetCurve (contextWithTone (6)), false },
    };

    // Choice -1 is clamped to row 0, the balanced row itself, so it does not count as a fallback.
    // Choice 42 is clamped to 8 and, with no own curve, falls back.
    for (const auto& c : cases)
    {
        auto context = contextWithTone (c.tone);
        context.hasReference = c.hasReference;
        context.hasOwnCurve = c.hasOwnCurve;
        // The reference at +3 dB and the own curve at -3 dB both normalise to a flat 0, so a flat
        // result shows that either one was used.
        context.referenceCurve = filledCurve (3.0f);
        context.ownCurve = filledCurve (-3.0f);
        SCOPED_TRACE (c.tone);
        expectCurvesEqual (toneTargetCurve (context), c.expected);
        EXPECT_EQ (toneTargetFallsBack (context), c.fallsBack);
    }

    // "Ausgewogen" is no other row in disguise.
    EXPECT_NE (balanced, toneTargetCurve (contextWithTone (6)));
}

TEST (ToneTargetCurve, ReferenceAndOwnCurveAreUsedNormalised)
{
    BandCurve tilted;

    // Falls 0.5 dB per band, so normalising keeps the slope and moves only the level, with band 17
    // ending at 0.
    for (size_t i = 0; i < tilted.size(); ++i)
        tilted[i] = -20.0f - 0.5f * (float) i;

    auto context = contextWithTone (7);
    context.hasReference = true;
    context.referenceCurve = tilted;
    expectCurvesEqual (toneTargetCurve (context), normaliseCurve (tilted));

    context = contextWithTone (8);
    context.hasOwnCurve = true;
    context.ownCurve = tilted;
    expectCurvesEqual (toneTargetCurve (context), normaliseCurve (tilted));
    EXPECT_FLOAT_EQ (toneTargetCurve (context)[17], 0.0f);
}

TEST (ToneTargetChoices, SevenBuiltInNamesThenReferenceThenOwnCurve)
{
    const auto choices = toneTargetChoices();
    // Nine choices: seven built-in rows, then the reference at 7 and the own curve at 8, the same
    // indices toneChoice uses.
    ASSERT_EQ (choices.size(), 9);
    EXPECT_EQ (choices[0], "Ausgewogen");
    EXPECT_EQ (choices[2], "Hell & modern");
    EXPECT_EQ (choices[6], "Akustik & Klassik");
    EXPECT_EQ (choices[7], "Wie Referenz");
    EXPECT_EQ (choices[8], "Eigene Zielkurve");
}

TEST (LoudnessTarget, TableEntriesCurveLoudnessFallbacksAndLimits)
{
    const float nan = std::nanf ("");

    // Choices 0 … 3 are table entries (-14, -11, -9 and -7 LUFS), 4 takes the reference loudness
    // and 5 the own curve's, and any other choice is clamped to 0 … 5. A missing curve or an
    // unknown loudness falls back to -11. A curve loudness, infinities included, is limited to -20
    // … -6.
    const struct { int choice; bool hasReference; float referenceLufs; bool hasOwnCurve; float ownLufs; float expected; } cases[] = {
        { 0, false, -11.0f, false, -11.0f, -14.0f },
        { 1, false, -11.0f, false, -11.0f, -11.0f },
        { 2, false, -11.0f, false, -11.0f, -9.0f },
        { 3, false, -11.0f, false, -11.0f, -7.0f },
        { -3, false, -11.0f, false, -11.0f, -14.0f },   // clamped to the first entry
        { 17, false, -11.0f, false, -11.0f, -11.0f },   // clamped to the last entry (a fallback)
        { 4, false, -8.0f, true, -8.0f, -11.0f },       // reference missing
        { 5, true, -8.0f, false, -8.0f, -11.0f },       // own curve missing
        { 4, true, -8.5f, false, -11.0f, -8.5f },
        { 5, false, -11.0f, true, -12.5f, -12.5f },
        { 5, false, -11.0f, true, -4.5f, -6.0f },       // limited to -6
        { 4, true, -25.0f, false, -11.0f, -20.0f },     // limited to -20
        { 4, true, INFINITY, false, -11.0f, -6.0f },
        { 5, false, -11.0f, true, -INFINITY, -20.0f },
        { 4, true, nan, false, -11.0f, -11.0f },        // an unknown loudness counts as missing
        { 5, false, -11.0f, true, nan, -11.0f },
    };

    for (const auto& c : cases)
    {
        AssistantContext context;
        context.loudnessChoice = c.choice;
        context.hasReference = c.hasReference;
        context.referenceLufs = c.referenceLufs;
        context.hasOwnCurve = c.hasOwnCurve;
        context.ownLufs = c.ownLufs;
        EXPECT_FLOAT_EQ (resolveLoudnessTarget (context), c.expected)
            << "choice " << c.choice << ", reference " << c.referenceLufs << ", own " << c.ownLufs;
    }
}
