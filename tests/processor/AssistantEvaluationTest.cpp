#include "processor/AssistantEvaluation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
    BandCurve flatCurve (float level)
    {
        BandCurve curve;
        curve.fill (level);
        return curve;
    }
} // namespace

TEST (AssistantEvaluation, MeasurementComesFromTheListeningTotals)
{
    // One second at 48 kHz of a full-scale square wave on both channels: mean square 1, peak 1.
    ListeningTotals totals;
    totals.samples = 48000;
    totals.sumSquares = 2.0 * 48000.0;
    totals.peak = 1.0;
    totals.midEnergy[0] = 100.0;
    totals.sideEnergy[0] = 1.0;
    totals.midEnergy[2] = 1.0;
    totals.sideEnergy[2] = 0.5;

    const auto measurement = makeAssistantMeasurement (flatCurve (-20.0f), -12.5f, totals, 48000.0);

    EXPECT_EQ (measurement.bandDb, flatCurve (-20.0f));
    EXPECT_FLOAT_EQ (measurement.lufs, -12.5f);
    EXPECT_NEAR (measurement.peakDb, 0.0f, 1e-6);
    EXPECT_NEAR (measurement.rmsDb, 0.0f, 1e-6);
    EXPECT_NEAR (measurement.sideToMidDb[0], -20.0f, 1e-4);
    EXPECT_NEAR (measurement.sideToMidDb[1], 0.0f, 1e-6); // both empty: the guard makes them equal
    EXPECT_NEAR (measurement.sideToMidDb[2], -3.0103f, 1e-4);
    EXPECT_DOUBLE_EQ (measurement.seconds, 1.0);
}

TEST (AssistantEvaluation, AnUngatedLoudnessFallsBackToTheRmsEstimate)
{
    ListeningTotals totals;
    totals.samples = 4800;
    totals.sumSquares = 2.0 * 4800.0 * 1e-4; // mean square 1e-4: −40 dB, −40.691 LUFS unweighted
    totals.peak = 0.02;

    for (float meterLufs : { -70.0f, -120.0f })
    {
        const auto measurement = makeAssistantMeasurement (flatCurve (-140.0f), meterLufs, totals, 48000.0);
        EXPECT_NEAR (measurement.lufs, -40.691f + 3.0f, 1e-3) << meterLufs;
        EXPECT_NEAR (measurement.rmsDb, -40.0f, 1e-4);
        EXPECT_NEAR (measurement.peakDb, -33.979f, 1e-3);
    }

    // Nothing heard at all: finite floors instead of a division by zero.
    const auto empty = makeAssistantMeasurement (flatCurve (-140.0f), -120.0f, ListeningTotals {}, 48000.0);
    EXPECT_FLOAT_EQ (empty.peakDb, -120.0f);
    EXPECT_NEAR (empty.rmsDb, -200.0f, 1e-3);
    EXPECT_TRUE (std::isfinite (empty.lufs));
    EXPECT_DOUBLE_EQ (empty.seconds, 0.0);
}

TEST (AssistantEvaluation, FineTuneStepsTowardsTheTargetWithinItsLimits)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        float out, target, gain;
        int steps;
        std::optional<float> expected;
    } cases[] = {
        { -13.0f, -11.0f, 4.0f, 0, 6.0f },     // 2 dB short with gentle limiting: the difference as it is
        { -13.0f, -11.0f, 8.0f, 0, 10.6f },    // above 6 dB of gain: 1.3 times the difference
        { -13.0f, -11.0f, 6.0f, 2, 8.0f },     // exactly 6 dB still counts as gentle; the third step is allowed
        { -13.0f, -11.0f, 4.0f, 3, {} },       // never more than three steps
        { -9.1f, -9.0f, 4.0f, 0, {} },         // closer than 0.3 dB: on target
        { -11.3f, -11.0f, 4.0f, 0, 4.3f },     // 0.3 dB is not close enough
        { -69.5f, -11.0f, 4.0f, 0, {} },       // too quiet to correct
        { -69.0f, -11.0f, 4.0f, 0, 24.0f },    // just loud enough; the gain stays within 24 dB
        { -5.0f, -14.0f, 3.0f, 0, 0.0f },      // far too loud: the gain stays at 0 dB or above
        { nan, -11.0f, 4.0f, 0, {} },          // no reading: nothing to correct
    };

    for (const auto& c : cases)
    {
        const auto gain = AssistantFineTune::nextGainDb (c.out, c.target, c.gain, c.steps);
        ASSERT_EQ (gain.has_value(), c.expected.has_value()) << c.out << " " << c.target << " " << c.gain << " " << c.steps;

        if (c.expected.has_value())
        {
            EXPECT_NEAR (*gain, *c.expected, 1e-4) << c.out << " " << c.target << " " << c.gain;
        }
    }
}

TEST (AssistantEvaluation, FineTuneLinesGiveOneDecimal)
{
    EXPECT_EQ (makeFineTuneReportLine (-9.1f, -9.0f), "Feinabstimmung: Ausgang -9.1 LUFS (Ziel -9.0)");
    EXPECT_EQ (makeFineTuneReportLine (-10.96f, -11.0f), "Feinabstimmung: Ausgang -11.0 LUFS (Ziel -11.0)");
    EXPECT_EQ (makeFineTuneTooQuietLine (-14.0f),
               "Feinabstimmung: am Ausgang kam zu wenig Musik an, um die Lautheit zu messen (Ziel -14.0 LUFS)");
}
