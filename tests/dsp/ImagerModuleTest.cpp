/*
 * Tests an imager that splits stereo audio into up to four crossover bands, scales each band's
 * side by its width and can add side made from delayed copies of the band mids. Most tests play a
 * sine through a freshly prepared module in 512-sample chunks, turn the output into mid and side,
 * and compare their phasors over the settled half with sums of the band responses from
 * crossover_bands::responses. The other tests check how the width glides after prepare, reset and
 * new settings, the delay lengths at each rate, and that audio passes unchanged when no delay
 * lines exist.
 */
#include "dsp/ImagerModule.h"
#include "dsp/StereoChunks.h"
#include "helpers/CrossoverBands.h"
#include "helpers/ToneMeasure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <vector>

namespace imager_module_test
{
namespace
{
using Complex = std::complex<double>;
constexpr double fs = 48000.0;
constexpr float splits[3] = { 200.0f, 2000.0f, 8000.0f };
// At 48 kHz this is one second; the phasors are read over samples 24000 to 48000.
constexpr size_t toneLength = 48000; // widths and amounts have long settled after half of it

// Percent settings for up to four bands; only the first bandCount entries take part. A width of w
// % scales the side by 1 + w/100, so −100 gives 0 (mono), 0 leaves the side alone and 100 doubles
// it.
struct Settings
{
    int bandCount;
    std::array<float, 4> widthPercent;
    std::array<float, 4> stereoizePercent;
};

// prepare comes before setParameters, so the first setting takes effect at once instead of gliding
// from the default width.
ImagerModule preparedImager (const Settings& s)
{
    ImagerModule module;
    module.prepare (fs);
    module.setParameters (s.bandCount, splits, s.widthPercent.data(), s.stereoizePercent.data());
    return module;
}

struct MidSide
{
    Complex mid, side;
};

// Plays L = amplitudeLeft·sin, R = amplitudeRight·sin and returns the phasors of the output's
// mid and side over the settled second half.
MidSide playTone (ImagerModule& module, double hz, double amplitudeLeft, double amplitudeRight, std::vector<float>* keepLeft = nullptr,
                  std::vector<float>* keepRight = nullptr)
{
    // Each channel is the same sine scaled by its own amplitude, so the input's mid and side are
    // in phase.
    std::vector<float> left = tone_measure::sine (fs, hz, toneLength, amplitudeLeft);
    std::vector<float> right = tone_measure::sine (fs, hz, toneLength, amplitudeRight);
    stereo_chunks::runInChunks (left, right, 512, [&] (float* l, float* r, int n) { module.process (l, r, n); }, [] {});

    std::vector<float> mid (toneLength), side (toneLength);
    for (size_t n = 0; n < toneLength; ++n)
    {
        // Mid and side are the half sum and half difference, so L = 0.8, R = 0.2 gives mid 0.5 and
        // side 0.3.
        mid[n] = 0.5f * (left[n] + right[n]);
        side[n] = 0.5f * (left[n] - right[n]);
    }
    if (keepLeft != nullptr)
        *keepLeft = left;
    if (keepRight != nullptr)
        *keepRight = right;
    // Both phasors are read from toneLength / 2 to the end, after any glide and filter transient
    // has settled.
    return { tone_measure::phasorOf (mid.data(), toneLength / 2, toneLength, fs, hz),
             tone_measure::phasorOf (side.data(), toneLength / 2, toneLength, fs, hz) };
}

// The phasor of a unit-amplitude input sine; expected outputs are the input amplitude times this
// times a band response.
const Complex sinePhasor (0.0, -1.0);
} // namespace

TEST (ImagerModule, WidthScalesEachBandsSideAndLeavesTheMid)
{
    const Settings cases[] = {
        { 3, { 0.0f, 0.0f, 0.0f, 0.0f }, {} },          // unchanged: the crossover all-pass
        { 4, { -100.0f, -100.0f, -100.0f, -100.0f }, {} }, // mono
        { 4, { 100.0f, 100.0f, 100.0f, 100.0f }, {} },     // double side
        { 4, { -100.0f, 0.0f, 100.0f, 50.0f }, {} },       // per band, also across the split points
        { 2, { 100.0f, -60.0f, -100.0f, -100.0f }, {} },   // bands beyond the count play no part
    };

    for (const Settings& s : cases)
        for (double hz : { 80.0, 200.0, 700.0, 2000.0, 4000.0, 8000.0, 14000.0 })
        {
            SCOPED_TRACE (testing::Message() << s.bandCount << " bands, width " << s.widthPercent[0] << "/" << s.widthPercent[1] << "/"
                                             << s.widthPercent[2] << "/" << s.widthPercent[3] << ", " << hz << " Hz");
            ImagerModule module = preparedImager (s);
            const MidSide out = playTone (module, hz, 0.8, 0.2); // mid 0.5, side 0.3

            Complex allPass, widened;
            // The expected response uses the module's own split frequencies, so it matches the
            // crossover the module actually runs.
            const auto bands = crossover_bands::responses (s.bandCount, module.crossover.splitHz, hz, fs);
            for (int b = 0; b < s.bandCount; ++b)
            {
                allPass += bands[b];
                // Each band's share of the side is scaled by its width factor; for example, widths
                // −100 and 50 weight their bands by 0 and 1.5.
                widened += (1.0 + s.widthPercent[b] * 0.01) * bands[b];
            }
            // The mid must equal the input mid through the plain crossover all-pass, whatever the
            // widths.
            EXPECT_NEAR (std::abs (out.mid - 0.5 * sinePhasor * allPass), 0.0, 1e-5);
            EXPECT_NEAR (std::abs (out.side - 0.3 * sinePhasor * widened), 0.0, 1e-5);
        }
}

TEST (ImagerModule, ZeroWidthEverywhereMakesTheOutputMono)
{
    ImagerModule module = preparedImager ({ 4, { -100.0f, -100.0f, -100.0f, -100.0f }, {} });
    std::vector<float> left, right;
    playTone (module, 1000.0, 0.9, -0.4, &left, &right);
    // Only the settled second half is compared; identical channels mean the side is exactly zero
    // there.
    EXPECT_TRUE (std::equal (left.begin() + toneLength / 2, left.end(), right.begin() + toneLength / 2));
}

TEST (ImagerModule, StartsAtItsSettingsAfterPrepareAndGlidesFromWhereItIsAfterReset)
{
    // Prepared with zero width everywhere, the module is mono from the first sample on: the width
    // starts at its setting instead of gliding there from 100 %.
    const Settings mono { 4, { -100.0f, -100.0f, -100.0f, -100.0f }, {} };
    ImagerModule module = preparedImager (mono);
    std::vector<float> left = stereo_chunks::whiteNoise (2048, 1), right = stereo_chunks::whiteNoise (2048, 2);
    stereo_chunks::runInChunks (left, right, 512, [&] (float* l, float* r, int n) { module.process (l, r, n); }, [] {});
    EXPECT_EQ (left, right);

    // A reset only clears the memory: a new setting glides from where the width is.
    const float wider[4] = { 100.0f, 100.0f, 100.0f, 100.0f }, none[4] = {};
    module.reset();
    module.setParameters (4, splits, wider, none);
    // Without a new prepare, the width is still at its mono factor 0 right after the new setting;
    // no samples have been processed yet to move it towards 2.
    EXPECT_EQ (module.width[0], 0.0f);

    // A new preparation starts at the settings again.
    module.prepare (96000.0);
    module.setParameters (4, splits, wider, none);
    EXPECT_EQ (module.width[0], 2.0f);
    EXPECT_EQ (module.width[3], 2.0f);
}

TEST (ImagerModule, StereoizeMakesSideFromTheDelayedBandMidsWithoutTouchingTheMid)
{
    const Settings s { 4, { 0.0f, 0.0f, 0.0f, 0.0f }, { 100.0f, 50.0f, 0.0f, 25.0f } };
    for (double hz : { 100.0, 1000.0, 2000.0, 5000.0, 12000.0 })
    {
        SCOPED_TRACE (hz);
        ImagerModule module = preparedImager (s);
        const MidSide out = playTone (module, hz, 0.5, 0.5); // mono: mid 0.5, side 0

        Complex allPass, added;
        const auto bands = crossover_bands::responses (s.bandCount, module.crossover.splitHz, hz, fs);
        for (int b = 0; b < s.bandCount; ++b)
        {
            allPass += bands[b];
            const double omega = 2.0 * tone_measure::pi * hz / fs;
            // Band b's mid, delayed by delayLength[b] samples (a phase of −ω·delay), enters the
            // side with the weight 0.7 × stereoize / 100; band 0 at 100 % adds 0.7 of its delayed
            // mid.
            added += 0.7 * s.stereoizePercent[b] * 0.01 * bands[b] * std::polar (1.0, -omega * module.delayLength[b]);
        }
        EXPECT_NEAR (std::abs (out.mid - 0.5 * sinePhasor * allPass), 0.0, 1e-5);
        EXPECT_NEAR (std::abs (out.side - 0.5 * sinePhasor * added), 0.0, 1e-5);
        // Guards against a pass where both sides are near zero and the stereoize does nothing.
        EXPECT_GT (std::abs (out.side), 0.01);
    }
}

TEST (ImagerModule, DelaysAndLinesFollowTheRate)
{
    struct Case
    {
        double sampleRate;
        std::array<int, 4> delays;
        size_t lineSize;
    };
    // Every band's line has the same size at a given rate, and the delays grow with the rate: at
    // 96 kHz each one is twice its 48 kHz value.
    const Case cases[] = {
        { 44100.0, { 851, 657, 498, 383 }, 1325 },
        { 48000.0, { 926, 715, 542, 417 }, 1442 },
        { 96000.0, { 1852, 1430, 1084, 835 }, 2882 },
    };
    for (const Case& c : cases)
    {
        ImagerModule module;
        module.prepare (c.sampleRate);
        for (int b = 0; b < 4; ++b)
        {
            EXPECT_EQ (module.delayLength[b], c.delays[b]) << c.sampleRate << " Hz, band " << b;
            EXPECT_EQ (module.delayLines[b].size(), c.lineSize) << c.sampleRate << " Hz, band " << b;
        }
    }
}

TEST (ImagerModule, WidthGlidesWithAFiveHundredSampleTimeConstant)
{
    ImagerModule module = preparedImager ({ 4, { 0.0f, 0.0f, 0.0f, 0.0f }, {} });
    std::vector<float> left (4096, 0.0f), right (4096, 0.0f);
    // Runs silence at the 0 % setting first, so the glide below starts from a width factor of 1.
    module.process (left.data(), right.data(), 4096);

    const float wider[4] = { 100.0f, 100.0f, 100.0f, 100.0f }, none[4] = {};
    module.setParameters (4, splits, wider, none);
    // A one-pole glide with coefficient 0.998 per sample: after 500 samples the width is 2 −
    // 0.998^500 ≈ 1.63.
    module.process (left.data(), right.data(), 500);
    // 0.998^500 ≈ 0.37 of the step is left.
    EXPECT_NEAR (module.width[0], 2.0 - std::pow (0.998, 500), 1e-4);
    EXPECT_NEAR (module.width[3], 2.0 - std::pow (0.998, 500), 1e-4);
}

TEST (ImagerModule, AudioStaysUntouchedWithoutDelayLines)
{
    // A left-only tone makes any widening or mono summing visible as a change on either channel.
    const std::vector<float> input = tone_measure::sine (fs, 440.0, 1024);
    const Settings s { 3, { -100.0f, -100.0f, -100.0f, -100.0f }, { 100.0f, 100.0f, 100.0f, 100.0f } };

    // One module was never prepared and the other lost its delay lines. Even with mono width and
    // full stereoize, both must leave the audio exactly as it came in.
    ImagerModule unprepared;
    unprepared.setParameters (s.bandCount, splits, s.widthPercent.data(), s.stereoizePercent.data());
    ImagerModule destroyed = preparedImager (s);
    destroyed.destroyDelayLines();

    for (ImagerModule* module : { &unprepared, &destroyed })
    {
        std::vector<float> left = input, right (input.size(), 0.0f);
        module->process (left.data(), right.data(), (int) input.size());
        EXPECT_EQ (left, input);
        EXPECT_EQ (right, std::vector<float> (input.size(), 0.0f));
    }
}
} // namespace imager_module_test
