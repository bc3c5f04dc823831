/*
 * Tests a per-band transient shaper that splits stereo audio into up to four crossover bands and
 * applies a gain, set by each band's punch, that reacts to the band's transients. processInChunks
 * runs a signal through in 512-sample chunks and copies the peakGainDb readout after the chunk
 * that holds a chosen sample. The tests check that zero punch leaves only the crossover all-pass,
 * that a step from silence hits the ±12 dB clamp at once and then returns to unity, that bands
 * react only to their own transients, and how readouts and unprepared modules behave.
 */
#include "dsp/ImpactModule.h"
#include "dsp/StereoChunks.h"
#include "helpers/CrossoverBands.h"
#include "helpers/ToneMeasure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

namespace impact_module_test
{
namespace
{
constexpr float splits[3] = { 150.0f, 1500.0f, 7000.0f };

// The punch list is taken by value and padded with zeros to maxBands, so setParameters always
// reads a full array.
ImpactModule preparedImpact (double sampleRate, int bandCount, std::vector<float> punchPercent)
{
    punchPercent.resize (ImpactModule::maxBands, 0.0f);
    ImpactModule module;
    module.prepare (sampleRate);
    module.setParameters (bandCount, splits, punchPercent.data());
    return module;
}

// Runs the signal through in chunks of 512 samples as the processor does; returns the readout of
// the chunk that holds sample `watch`.
std::vector<float> processInChunks (ImpactModule& module, std::vector<float>& left, std::vector<float>& right, size_t watch = 0)
{
    std::vector<float> readout;
    // The watched sample is found by address, so this works only while the chunk pointers point
    // into left itself.
    const float* watched = left.data() + watch;
    stereo_chunks::runInChunks (left, right, 512,
                                [&] (float* l, float* r, int n)
                                {
                                    module.process (l, r, n);
                                    if (watched >= l && watched < l + n)
                                        readout.assign (module.peakGainDb, module.peakGainDb + ImpactModule::maxBands);
                                },
                                [] {});
    return readout;
}
} // namespace

TEST (ImpactModule, WithoutPunchTheOutputIsTheCrossoverAllPass)
{
    const double fs = 48000.0;
    for (int bandCount = 1; bandCount <= 4; ++bandCount)
        for (double hz : { 60.0, 150.0, 900.0, 1500.0, 7000.0, 15000.0 })
        {
            SCOPED_TRACE (testing::Message() << bandCount << " bands, " << hz << " Hz");
            ImpactModule module = preparedImpact (fs, bandCount, { 0.0f, 0.0f, 0.0f, 0.0f });

            const size_t count = 48000;
            std::vector<float> left = tone_measure::sine (fs, hz, count, 0.8), right = tone_measure::sine (fs, hz, count, 0.3);
            processInChunks (module, left, right);

            std::complex<double> allPass (0.0, 0.0);
            for (const auto& band : crossover_bands::responses (bandCount, module.crossover.splitHz, hz, fs))
                allPass += band;
            const std::complex<double> inputPhasor (0.0, -1.0);
            // Dividing the output phasor by the input's 0.8 · (0, −1) leaves the transfer, which
            // must equal the summed band responses.
            EXPECT_NEAR (std::abs (tone_measure::phasorOf (left.data(), count / 2, count, fs, hz) / (0.8 * inputPhasor) - allPass), 0.0, 1e-5);
            EXPECT_NEAR (std::abs (tone_measure::phasorOf (right.data(), count / 2, count, fs, hz) / (0.3 * inputPhasor) - allPass), 0.0, 1e-5);
        }
}

TEST (ImpactModule, AStepFromSilenceMeetsTheClampAtOnceAndSettles)
{
    // One band passes the crossover unchanged, so the output is the input times the gain.
    struct Case
    {
        float punchPercent;
        float expectedGainDb;
    };
    // Punch of ±100 % reaches the ±12 dB clamp; 250 % and −300 % must clamp to the same values.
    const Case cases[] = { { 100.0f, 12.0f }, { -100.0f, -12.0f }, { 250.0f, 12.0f }, { -300.0f, -12.0f } };

    const size_t onset = 1000, count = 48000;
    auto step = [&] (std::vector<float>& left, std::vector<float>& right)
    {
        left.assign (count, 0.0f);
        right.assign (count, 0.0f);
        std::fill (left.begin() + onset, left.end(), 0.5f);
        std::fill (right.begin() + onset, right.end(), -0.25f);
    };

    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.punchPercent);
        ImpactModule module = preparedImpact (48000.0, 1, { c.punchPercent });
        std::vector<float> left, right;
        step (left, right);
        const std::vector<float> readout = processInChunks (module, left, right, onset);

        // Punch beyond ±100 % acts as ±100 % all along the decay, not only at the clamp.
        ImpactModule full = preparedImpact (48000.0, 1, { std::clamp (c.punchPercent, -100.0f, 100.0f) });
        std::vector<float> fullLeft, fullRight;
        step (fullLeft, fullRight);
        processInChunks (full, fullLeft, fullRight);
        EXPECT_EQ (left, fullLeft);

        // +12 dB is a factor of about 3.98, so left[onset] must be about 1.99 and right[onset]
        // about −1.0.
        const double gain = std::pow (10.0, c.expectedGainDb / 20.0);
        EXPECT_FLOAT_EQ (readout[0], c.expectedGainDb);
        EXPECT_NEAR (left[onset], 0.5 * gain, 1e-6);
        EXPECT_NEAR (right[onset], -0.25 * gain, 1e-6);
        // The silent sample before the step must stay silent; the gain acts only once the step
        // arrives.
        EXPECT_EQ (left[onset - 1], 0.0f);

        // A second later the envelopes agree again: unity gain.
        EXPECT_NEAR (left.back(), 0.5f, 1e-4);
        EXPECT_NEAR (module.peakGainDb[0], 0.0f, 0.01f);
    }
}

TEST (ImpactModule, EachBandFollowsOnlyItsOwnTransients)
{
    // A steady bass, then a treble tone starting at once: the treble band meets the clamp, the
    // bass band, settled on its own tone, is left alone.
    const double fs = 48000.0;
    ImpactModule module = preparedImpact (fs, 3, { 100.0f, 100.0f, 100.0f });
    // One second of bass alone lets the bass band settle before the treble starts at the onset.
    const size_t onset = 48000, count = 72000;
    std::vector<float> left (count), right (count);
    for (size_t n = 0; n < count; ++n)
    {
        const double t = (double) n / fs;
        // With three bands the splits are 150 Hz and 1500 Hz, so 60 Hz lies in band 0 and 9 kHz in
        // band 2.
        const double treble = n >= onset ? 0.3 * std::sin (2.0 * tone_measure::pi * 9000.0 * t) : 0.0;
        left[n] = right[n] = (float) (0.5 * std::sin (2.0 * tone_measure::pi * 60.0 * t) + treble);
    }

    const std::vector<float> readout = processInChunks (module, left, right, onset);
    EXPECT_FLOAT_EQ (readout[2], 12.0f);
    EXPECT_LT (std::abs (readout[0]), 0.5f);
    EXPECT_EQ (readout[3], 0.0f); // no fourth band in use
}

TEST (ImpactModule, ReadoutBelongsToTheLastCallAndUnpreparedAudioStaysUntouched)
{
    ImpactModule module = preparedImpact (48000.0, 2, { 100.0f, 100.0f, 100.0f, 100.0f });
    std::vector<float> left (512, 0.0f), right (512, 0.0f);
    std::fill (left.begin() + 100, left.end(), 0.5f);
    // The step at sample 100 lies inside this single call, so band 0 reports a gain; bands 2 and 3
    // lie beyond the two in use and read 0.
    module.process (left.data(), right.data(), 512);
    EXPECT_NE (module.peakGainDb[0], 0.0f);
    EXPECT_EQ (module.peakGainDb[2], 0.0f);
    EXPECT_EQ (module.peakGainDb[3], 0.0f);

    // A call of zero samples still resets every readout to 0, because the readout covers only the
    // latest call.
    module.process (left.data(), right.data(), 0);
    for (float peak : module.peakGainDb)
        EXPECT_EQ (peak, 0.0f);

    // This module is never prepared, so even at full punch both channels must come out exactly as
    // they went in.
    ImpactModule unprepared;
    const float punch[4] = { 100.0f, 100.0f, 100.0f, 100.0f };
    unprepared.setParameters (3, splits, punch);
    const std::vector<float> input = tone_measure::sine (48000.0, 440.0, 1024);
    std::vector<float> l = input, r = input;
    unprepared.process (l.data(), r.data(), (int) input.size());
    EXPECT_EQ (l, input);
    EXPECT_EQ (r, input);
}
} // namespace impact_module_test
