#include "processor/MatchCorrection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
    constexpr int midrangeBands = 13;   // bands 11 … 23 set the level of a normalised curve
    constexpr int impulseBand = 17;     // 1 kHz, inside the midrange
    constexpr int lowestCorrectedBand = 2; // bands 0 and 1 (19.7 and 24.8 Hz) lie below 25 Hz

    BandCurve flat (float levelDb)
    {
        BandCurve curve;
        curve.fill (levelDb);
        return curve;
    }

    // A reference that is x dB louder than the source in band 17 only. After normalisation every
    // other band differs by −x/13 and band 17 by x − x/13, so a band i taking part reads
    // a·(−x/13 + x·g(i − 17)/Σ_j g(i − j)), g(d) = e^(−d²/(2σ²)), the sum over the bands 2 … 30.
    float expectedForImpulse (int band, double amount, double sigma, double x)
    {
        const auto g = [sigma] (int d) { return std::exp (-(double) (d * d) / (2.0 * sigma * sigma)); };
        double weights = 0.0;

        for (int j = lowestCorrectedBand; j < bandCurveSize; ++j)
            weights += g (band - j);

        return (float) (amount * (-x / midrangeBands + x * g (band - impulseBand) / weights));
    }
} // namespace

TEST (MatchCorrection, SmoothsTheDifferenceWithTheGaussianOfTheSmoothingAndScalesItByTheAmount)
{
    struct Case { float amountPercent, smoothPercent; double sigma; };
    const Case cases[] = {
        { 100.0f, 0.0f, 0.4 },   // hardly any smoothing
        { 100.0f, 100.0f, 3.0 }, // the widest smoothing
        { 50.0f, 50.0f, 1.7 },
        { 25.0f, 0.0f, 0.4 },
    };

    auto reference = flat (-20.0f);
    reference[(size_t) impulseBand] = -14.0f;

    for (const auto& c : cases)
    {
        const auto correction = matchCorrection (reference, flat (-20.0f), c.amountPercent, c.smoothPercent, 48000.0);

        for (int i = 0; i < bandCurveSize; ++i)
        {
            const float expected = i < lowestCorrectedBand ? 0.0f : expectedForImpulse (i, c.amountPercent * 0.01, c.sigma, 6.0);
            EXPECT_NEAR (correction[(size_t) i], expected, 1e-4) << "amount " << c.amountPercent << ", smoothing " << c.smoothPercent << ", band " << i;
        }
    }
}

TEST (MatchCorrection, AmountZeroAsksForNothing)
{
    auto reference = flat (-20.0f);
    reference[5] = 0.0f;
    reference[25] = -50.0f;

    for (const float smooth : { 0.0f, 50.0f, 100.0f })
        for (const float value : matchCorrection (reference, flat (-30.0f), 0.0f, smooth, 48000.0))
            EXPECT_EQ (value, 0.0f) << "smoothing " << smooth;
}

TEST (MatchCorrection, IsLimitedToTwelveDecibelsEitherWay)
{
    for (const float x : { 40.0f, -40.0f })
    {
        auto reference = flat (-20.0f);
        reference[(size_t) impulseBand] = -20.0f + x;
        const auto correction = matchCorrection (reference, flat (-20.0f), 100.0f, 0.0f, 48000.0);

        EXPECT_EQ (correction[(size_t) impulseBand], x > 0 ? 12.0f : -12.0f);
        // The neighbours lie within the limit and keep their smoothed values.
        EXPECT_NEAR (correction[(size_t) impulseBand + 1], expectedForImpulse (impulseBand + 1, 1.0, 0.4, x), 1e-4);
    }
}

TEST (MatchCorrection, LeavesOutBandsBelow25HzAboveTheUsableRangeAndWithoutMeasurement)
{
    struct Case
    {
        const char* what;
        int band;
        float referenceDb;
        double sampleRate;
    };

    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        { "band 0 (19.7 Hz)", 0, 0.0f, 48000.0 },
        { "band 1 (24.8 Hz)", 1, 0.0f, 48000.0 },
        { "band 30 at 44.1 kHz (above 0.45·fs)", 30, 0.0f, 44100.0 },
        { "no measurement (−140 dB)", impulseBand, -140.0f, 48000.0 },
        { "not a number", impulseBand, std::nanf (""), 48000.0 },
        { "infinite", impulseBand, inf, 48000.0 },
        { "minus infinite", impulseBand, -inf, 48000.0 },
    };

    for (const auto& c : cases)
    {
        for (const bool inReference : { true, false })
        {
            auto differing = flat (-20.0f);
            differing[(size_t) c.band] = c.referenceDb;
            const auto& reference = inReference ? differing : flat (-20.0f);
            const auto& source = inReference ? flat (-20.0f) : differing;

            // Apart from the band left out the curves agree, and the band left out neither receives a
            // correction nor lends its difference to its neighbours.
            for (const float smooth : { 0.0f, 100.0f })
            {
                const auto correction = matchCorrection (reference, source, 100.0f, smooth, c.sampleRate);

                for (int i = 0; i < bandCurveSize; ++i)
                    EXPECT_EQ (correction[(size_t) i], 0.0f) << c.what << (inReference ? " in the reference" : " in the source")
                                                            << ", smoothing " << smooth << ", band " << i;
            }
        }
    }
}

TEST (MatchCorrection, TheTopBandTakesPartWhereTheRateAllowsIt)
{
    auto reference = flat (-20.0f);
    reference[30] = -10.0f;

    EXPECT_EQ (matchCorrection (reference, flat (-20.0f), 100.0f, 0.0f, 44100.0)[30], 0.0f);
    EXPECT_GT (matchCorrection (reference, flat (-20.0f), 100.0f, 0.0f, 48000.0)[30], 8.0f);
}

TEST (MatchCorrection, ABandCountsAsMeasuredOnlyAboveMinus100Decibels)
{
    for (const float level : { -100.0f, -99.9f })
    {
        auto reference = flat (-20.0f);
        reference[(size_t) impulseBand] = level;
        const auto correction = matchCorrection (reference, flat (-20.0f), 100.0f, 0.0f, 48000.0);

        EXPECT_EQ (correction[(size_t) impulseBand], level <= -100.0f ? 0.0f : -12.0f) << level;
    }
}
