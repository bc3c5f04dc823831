#include "dsp/MatchEqModule.h"
#include "helpers/ToneMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace match_eq_module_test
{
namespace
{
using tone_measure::dbOf;

// Summed dB response of the bells at freqHz, from the exact section responses, counting only the
// bells the module applies at this rate.
double summedBellResponseDb (const BandCurve& gains, double freqHz, double sampleRate)
{
    double sum = 0.0;
    for (int j = 0; j < bandCurveSize; ++j)
        if (matchBellIsApplied (j, sampleRate))
            sum += dbOf (std::abs (designBand (matchBellSettings (j, sampleRate), gains[j], sampleRate).response (freqHz, sampleRate)));
    return sum;
}

MatchEqModule preparedAt (double sampleRate)
{
    MatchEqModule module;
    module.prepare (sampleRate);
    return module;
}

// Eases until every bell sits on its target (the easing is geometric, 0.8 per chunk).
void settle (MatchEqModule& module, const BandCurve& targetDb)
{
    for (int chunk = 0; chunk < 200; ++chunk)
        module.easeTowards (targetDb.data());
}
} // namespace

TEST (MatchEqFit, FittedGainsMakeTheSummedBellsFollowSmoothTargets)
{
    struct Shape
    {
        const char* name;
        double (*db) (int band);
    };
    const Shape shapes[] = {
        { "bump", [] (int i) { return 6.0 * std::exp (-(i - 15.0) * (i - 15.0) / 18.0); } },
        { "tilt", [] (int i) { return 0.4 * (i - 15.0); } },
        { "wave", [] (int i) { return 4.0 * std::sin (0.5 * i); } },
        { "dip", [] (int i) { return -9.0 * std::exp (-(i - 25.0) * (i - 25.0) / 8.0); } },
    };

    for (double fs : { 44100.0, 48000.0, 96000.0 })
        for (const Shape& shape : shapes)
        {
            SCOPED_TRACE (testing::Message() << shape.name << " at " << fs << " Hz");
            BandCurve target {};
            for (int i = 0; i < bandCurveSize; ++i)
                target[i] = matchBellIsApplied (i, fs) ? (float) shape.db (i) : 0.0f;

            const BandCurve gains = fitMatchEqGains (target, fs);
            for (int i = 0; i < bandCurveSize; ++i)
            {
                if (! matchBellIsApplied (i, fs))
                    continue;
                // Six damped passes leave a residue of a few hundredths of a dB on smooth curves.
                EXPECT_NEAR (summedBellResponseDb (gains, bandCentreHz (i), fs), target[i], 0.1) << "band " << i;
                EXPECT_LE (std::abs (gains[i]), 18.0f);
            }
        }
}

TEST (MatchEqFit, FlatTargetGivesFlatGainsAndLargeTargetsAreClamped)
{
    const BandCurve flat = fitMatchEqGains (BandCurve {}, 48000.0);
    for (float g : flat)
        EXPECT_EQ (g, 0.0f);

    for (float wanted : { 30.0f, -30.0f })
    {
        BandCurve target {};
        target[12] = wanted;
        EXPECT_FLOAT_EQ (fitMatchEqGains (target, 48000.0)[12], std::copysign (18.0f, wanted));
    }
}

TEST (MatchEqFit, BellsAboveTheTopOfTheRateTakeNoPart)
{
    // At 44.1 kHz the top bell (20159 Hz) lies above 0.45·fs = 19845 Hz: the audio path never
    // applies it, so the fit must neither give it a gain nor count it against its neighbours.
    BandCurve target {};
    target[29] = 6.0f;
    target[30] = 6.0f;
    const BandCurve gains = fitMatchEqGains (target, 44100.0);
    EXPECT_EQ (gains[30], 0.0f);
    EXPECT_NEAR (summedBellResponseDb (gains, bandCentreHz (29), 44100.0), 6.0, 0.1);

    EXPECT_NE (fitMatchEqGains (target, 48000.0)[30], 0.0f);
}

TEST (MatchEqModule, ProcessedToneFollowsTheExactBellResponse)
{
    const double fs = 48000.0;
    BandCurve gains {};
    gains[10] = 5.0f;
    gains[17] = -7.5f;
    gains[18] = 3.0f;
    gains[27] = 9.0f;

    for (double hz : { 100.0, 1000.0, 1180.0, 10000.0, 15000.0 })
    {
        SCOPED_TRACE (hz);
        MatchEqModule module = preparedAt (fs);
        settle (module, gains);

        const std::size_t count = 24000;
        std::vector<float> left = tone_measure::sine (fs, hz, count), right = tone_measure::sine (fs, hz, count, 0.5);
        module.process (left.data(), right.data(), (int) count);

        // The bells hold the gains they were last designed with (within 0.005 dB of the targets).
        std::complex<double> expected (1.0, 0.0);
        for (int i = 0; i < bandCurveSize; ++i)
            expected *= designBand (matchBellSettings (i, fs), module.designedGainDb[i], fs).response (hz, fs);

        const std::complex<double> inputPhasor (0.0, -1.0);
        const auto gainLeft = tone_measure::phasorOf (left.data(), count / 2, count, fs, hz) / inputPhasor;
        const auto gainRight = tone_measure::phasorOf (right.data(), count / 2, count, fs, hz) / (0.5 * inputPhasor);
        EXPECT_NEAR (std::abs (gainLeft - expected), 0.0, 1e-4 * std::abs (expected));
        EXPECT_NEAR (std::abs (gainRight - expected), 0.0, 1e-4 * std::abs (expected));
    }
}

TEST (MatchEqModule, PassesTheSignalUnchangedWhileNoBellApplies)
{
    const std::vector<float> input = tone_measure::sine (48000.0, 440.0, 2048);

    // Before preparation, with all gains below 0.01 dB, and with a gain only on a bell that lies
    // above 0.45·fs: the samples come out bit for bit.
    MatchEqModule unprepared;
    MatchEqModule tiny = preparedAt (48000.0);
    BandCurve tinyGains {};
    tinyGains.fill (0.009f);
    settle (tiny, tinyGains);
    MatchEqModule topOnly = preparedAt (44100.0);
    BandCurve topGain {};
    topGain[30] = 12.0f;
    settle (topOnly, topGain);

    for (MatchEqModule* module : { &unprepared, &tiny, &topOnly })
    {
        std::vector<float> left = input, right = input;
        module->process (left.data(), right.data(), (int) input.size());
        EXPECT_EQ (left, input);
        EXPECT_EQ (right, input);
    }
}

TEST (MatchEqModule, EasingMovesAFifthPerChunkAndRedesignsOnlyMovingBells)
{
    MatchEqModule module = preparedAt (48000.0);
    BandCurve target {};

    // After preparation every bell is redesigned once, even without a change of gain.
    EXPECT_EQ (module.easeTowards (target.data()), bandCurveSize);
    EXPECT_EQ (module.easeTowards (target.data()), 0);

    target[20] = 6.0f;
    int redesignsLate = 0;
    for (int chunk = 0; chunk < 200; ++chunk)
    {
        const int redesigned = module.easeTowards (target.data());
        EXPECT_NEAR (module.gainDb[20], 6.0 * (1.0 - std::pow (0.8, chunk + 1)), 1e-4);
        // The step is 1.2·0.8^k dB: above 0.005 dB for the first 25 chunks, each one redesigned.
        if (chunk < 25)
        {
            EXPECT_EQ (redesigned, 1) << "chunk " << chunk;
            EXPECT_EQ (module.designedGainDb[20], module.gainDb[20]);
        }
        if (chunk >= 100)
            redesignsLate += redesigned;
    }
    EXPECT_EQ (redesignsLate, 0);
    EXPECT_NEAR (module.designedGainDb[20], 6.0f, 0.005f);

    // A new rate designs every bell again at the next chunk.
    module.prepare (96000.0);
    EXPECT_EQ (module.easeTowards (target.data()), bandCurveSize);
}

TEST (MatchEqModule, StartsOnItsGainsAfterPrepare)
{
    // A restored correction is heard from the first chunk after the prepare, not eased in from
    // flat; later changes ease again. A new preparation lands on the gains as well.
    BandCurve target {};
    for (int i = 0; i < bandCurveSize; ++i)
        target[(size_t) i] = i % 2 == 0 ? 4.0f : -3.0f;

    for (double rate : { 44100.0, 96000.0 })
    {
        MatchEqModule module = preparedAt (rate);
        EXPECT_EQ (module.easeTowards (target.data()), bandCurveSize);
        for (int i = 0; i < bandCurveSize; ++i)
        {
            ASSERT_EQ (module.gainDb[i], target[(size_t) i]) << rate << " Hz, bell " << i;
            ASSERT_EQ (module.designedGainDb[i], target[(size_t) i]) << rate << " Hz, bell " << i;
        }

        BandCurve flat {};
        module.easeTowards (flat.data());
        EXPECT_FLOAT_EQ (module.gainDb[0], 0.8f * 4.0f) << "later changes ease";

        module.prepare (rate);
        module.easeTowards (target.data());
        EXPECT_EQ (module.gainDb[0], 4.0f);
    }
}
} // namespace match_eq_module_test
