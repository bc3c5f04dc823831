/*
 * Checks planCorrectionEq, which turns a per-band correction wish and a set of valid bands into
 * bell filters plus a predicted per-band response that includes a 22 Hz low cut. The helpers build
 * the inputs: validFrom and onlyValid mark bands as valid, correctionAt writes decibels into
 * chosen bands, and butterworthHighPassDb gives the exact low-cut magnitude to compare against.
 * Each test calls planCorrectionEq and checks the bells' centre, gain and Q and the response,
 * mostly at 48 kHz. Together the tests fix the bell threshold, the width rule, the gain limits and
 * the cap on the number of bells.
 */
#include "assistant/CorrectionEq.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace correction_eq_test
{
namespace
{
    // Sample rate for every test except the first, which also runs 44.1 and 96 kHz.
    constexpr double rate = 48000.0;

    // Marks every band from firstBand up to bandCurveSize - 1. For example, validFrom (3) leaves
    // bands 0 to 2 invalid.
    BandFlags validFrom (int firstBand)
    {
        BandFlags valid {};

        for (int i = firstBand; i < bandCurveSize; ++i)
            valid[(size_t) i] = true;

        return valid;
    }

    // Exactly one valid band. band indexes the array unchecked, so it must lie in 0 …
    // bandCurveSize - 1.
    BandFlags onlyValid (int band)
    {
        BandFlags valid {};
        valid[(size_t) band] = true;
        return valid;
    }

    // Bands that are not named stay at 0 dB. If a band is named twice, its last value wins.
    BandCurve correctionAt (std::initializer_list<std::pair<int, float>> bands)
    {
        BandCurve correction {};

        for (auto [band, db] : bands)
            correction[(size_t) band] = db;

        return correction;
    }

    // Exact magnitude of a 12 dB/Okt Butterworth high-pass through the bilinear transform.
    double butterworthHighPassDb (double cutoffHz, double freqHz, double sampleRate)
    {
        // Both frequencies are warped by tan(πf/fs), and the squared second-order Butterworth
        // high-pass magnitude is 1 / (1 + ratio⁴). At freqHz equal to cutoffHz the ratio is 1,
        // which gives -3.01 dB.
        const double ratio = std::tan (M_PI * cutoffHz / sampleRate) / std::tan (M_PI * freqHz / sampleRate);
        return -10.0 * std::log10 (1.0 + std::pow (ratio, 4.0));
    }
} // namespace

TEST (CorrectionEq, TheLowCutIsA22HzButterworthHighPass)
{
    // Bilinear warping depends on the rate, so each rate must match the exact curve on its own.
    for (double sampleRate : { 44100.0, 48000.0, 96000.0 })
    {
        // With no wish and no valid band there is nothing to correct, so the response is the low
        // cut alone.
        const auto plan = planCorrectionEq (BandCurve {}, BandFlags {}, sampleRate);
        EXPECT_TRUE (plan.bells.empty());

        for (int band : { 0, 2, 5, 17, 29 })
            EXPECT_NEAR (plan.responseDb[(size_t) band], butterworthHighPassDb (22.0, bandCentreHz (band), sampleRate), 0.01)
                << "band " << band << " at " << sampleRate;
    }
}

TEST (CorrectionEq, TheLowCutsLossAbove30HzCountsAsResidual)
{
    // Without any wanted correction the low cut still takes 0.95 dB at 31 Hz, which a narrow bell
    // gives back; below 30 Hz nothing is corrected.
    const auto plan = planCorrectionEq (correctionAt ({ { 0, -6.0f }, { 1, -6.0f } }), validFrom (0), rate);
    // Bands 0 and 1 lie below 30 Hz, so their -6 dB is ignored. Band 2's only residual is the low
    // cut's own loss, which becomes one single-band bell.
    ASSERT_EQ (plan.bells.size(), 1u);
    EXPECT_FLOAT_EQ (plan.bells[0].freqHz, (float) bandCentreHz (2));
    // The bell's gain is the negative of the low cut's loss at band 2, so the loss is given back
    // in full.
    EXPECT_NEAR (plan.bells[0].gainDb, -butterworthHighPassDb (22.0, bandCentreHz (2), rate), 0.01);
    EXPECT_NEAR (plan.bells[0].q, 2.145f, 0.001);
}

TEST (CorrectionEq, ABellNeedsMoreThanPointEightDecibelsOnAValidBand)
{
    // The threshold is on magnitude, so a cut counts like a boost. A peak on an invalid band
    // places no bell, even when a neighbouring band is valid.
    const struct { const char* what; BandCurve correction; BandFlags valid; size_t bells; } cases[] = {
        { "just below the threshold", correctionAt ({ { 17, 0.7999f } }), validFrom (3), 0 },
        { "just above the threshold", correctionAt ({ { 17, 0.8001f } }), validFrom (3), 1 },
        { "negative just above", correctionAt ({ { 17, -0.8001f } }), validFrom (3), 1 },
        { "peak on an invalid band", correctionAt ({ { 17, 3.0f } }), onlyValid (16), 0 },
        { "no valid band", correctionAt ({ { 17, 3.0f } }), BandFlags {}, 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (planCorrectionEq (c.correction, c.valid, rate).bells.size(), c.bells) << c.what;
}

TEST (CorrectionEq, BellWidthFollowsTheRunOfSameSignedBandsAboveHalfThePeak)
{
    const auto valid = validFrom (3);

    // The run takes neighbours of the peak's sign whose size exceeds half the peak. With a 3 dB
    // peak, 1.6 dB joins the run and 1.45 dB stops it. One or two bands give Q 2.145, three give
    // 1.414, and nine give 0.404. An opposite sign ends the run. Invalid neighbours still count,
    // and of two equal peaks the lower band is used.
    const struct { const char* what; BandCurve correction; BandFlags valid; int peakBand; float q; } cases[] = {
        { "single band", correctionAt ({ { 17, 3.0f } }), valid, 17, 2.145f },
        { "two bands: minimum width", correctionAt ({ { 17, 3.0f }, { 18, 2.0f } }), valid, 17, 2.145f },
        { "three bands: one octave", correctionAt ({ { 16, 2.0f }, { 17, 3.0f }, { 18, 1.6f } }), valid, 17, 1.414f },
        { "neighbours below half the peak", correctionAt ({ { 16, 1.45f }, { 17, 3.0f }, { 18, 1.45f } }), valid, 17, 2.145f },
        { "opposite sign stops the run", correctionAt ({ { 16, -2.5f }, { 17, 3.0f }, { 18, 2.5f } }), valid, 17, 2.145f },
        { "negative run", correctionAt ({ { 19, -2.0f }, { 20, -3.0f }, { 21, -2.0f } }), valid, 20, 1.414f },
        { "nine bands: three octaves", correctionAt ({ { 13, 2.f }, { 14, 2.f }, { 15, 2.f }, { 16, 2.f }, { 17, 3.f },
                                                       { 18, 2.f }, { 19, 2.f }, { 20, 2.f }, { 21, 2.f } }), valid, 17, 0.404f },
        { "the walk crosses invalid bands", correctionAt ({ { 16, 2.0f }, { 17, 3.0f }, { 18, 2.0f } }), onlyValid (17), 17, 1.414f },
        { "tie: the lower band wins", correctionAt ({ { 22, 2.0f }, { 26, 2.0f } }), valid, 22, 2.145f },
    };

    for (const auto& c : cases)
    {
        const auto plan = planCorrectionEq (c.correction, c.valid, rate);
        ASSERT_FALSE (plan.bells.empty()) << c.what;
        EXPECT_FLOAT_EQ (plan.bells[0].freqHz, (float) bandCentreHz (c.peakBand)) << c.what;
        EXPECT_NEAR (plan.bells[0].q, c.q, 0.001) << c.what;
    }

    // Very wide runs stop at Q 0.4.
    BandCurve wide {};

    // Seventeen bands, 8 to 24, with the 3 dB peak at band 16. The run is wider than any width the
    // Q limit allows, so Q is held at 0.4.
    for (int i = 8; i <= 24; ++i)
        wide[(size_t) i] = i == 16 ? 3.0f : 2.0f;

    EXPECT_FLOAT_EQ (planCorrectionEq (wide, valid, rate).bells[0].q, 0.4f);
}

TEST (CorrectionEq, BellGainIsLimitedAndShowsFullyAtItsCentre)
{
    // A baseline without bells. Subtracting it isolates each bell's own contribution to the
    // response.
    const auto lowCutOnly = planCorrectionEq (BandCurve {}, BandFlags {}, rate);

    // Gain is clamped to +4 / -6 dB. At band 3 the low cut's loss is added to the 3.9 dB wish,
    // which pushes the sum over +4, so the gain is clamped to 4.
    const struct { const char* what; int band; float correction; float gain; } cases[] = {
        { "boost at 1 kHz", 17, 3.0f, 3.0f },
        { "boost limited to +4 dB", 17, 4.5f, 4.0f },
        { "cut limited to -6 dB", 17, -6.5f, -6.0f },
        { "the low cut's loss adds to the wanted boost before the limit", 3, 3.9f, 4.0f },
    };

    for (const auto& c : cases)
    {
        const auto plan = planCorrectionEq (correctionAt ({ { c.band, c.correction } }), onlyValid (c.band), rate);
        ASSERT_EQ (plan.bells.size(), 1u) << c.what;
        EXPECT_NEAR (plan.bells[0].gainDb, c.gain, 1e-4) << c.what;
        // The response at the bell's centre rises by exactly the gain, so the bell reaches its
        // full gain at its centre frequency.
        EXPECT_NEAR (plan.responseDb[(size_t) c.band] - lowCutOnly.responseDb[(size_t) c.band], c.gain, 1e-3) << c.what;
    }
}

TEST (CorrectionEq, PlacesAtMostSixBellsEvenWhenCorrectionRemains)
{
    BandCurve correction {};

    // Seven 3 dB peaks, four bands apart, so each peak needs its own bell.
    for (int band : { 5, 9, 13, 17, 21, 25, 28 })
        correction[(size_t) band] = 3.0f;

    const auto plan = planCorrectionEq (correction, validFrom (3), rate);
    // Seven peaks but only six bells: the cap holds even though correction remains.
    ASSERT_EQ (plan.bells.size(), 6u);

    // One of the seven peaks gets no bell and keeps most of its residual.
    int uncorrected = 0;

    for (int band : { 5, 9, 13, 17, 21, 25, 28 })
    {
        const bool hasBell = std::any_of (plan.bells.begin(), plan.bells.end(),
                                          [band] (const CorrectionBell& bell) { return bell.freqHz == (float) bandCentreHz (band); });

        if (! hasBell)
        {
            ++uncorrected;
            // The peak without a bell keeps more than the 0.8 dB threshold as its residual.
            EXPECT_GT (3.0f - plan.responseDb[(size_t) band], 0.8f) << "band " << band;
        }
    }

    EXPECT_EQ (uncorrected, 1);
}
} // namespace correction_eq_test
