#include "dsp/StereoChunks.h"
#include "dsp/exciter/ExciterModule.h"
#include "helpers/ToneMeasure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <vector>

namespace
{
constexpr double fs = 48000.0;
constexpr float splits[3] = { 250.0f, 2500.0f, 9000.0f };

struct Settings
{
    int bandCount = 1;
    std::array<float, 4> drivePercent {};
    std::array<int, 4> modes {};
    float mixPercent = 100.0f;
};

ExciterModule preparedExciter (const Settings& s)
{
    ExciterModule module;
    module.prepare (fs);
    module.setParameters (s.bandCount, splits, s.drivePercent.data(), s.modes.data(), s.mixPercent);
    return module;
}

struct Stereo
{
    std::vector<float> left, right;
};

Stereo playSine (ExciterModule& module, double hz, double amplitude, size_t count, int chunk = 512)
{
    Stereo out { tone_measure::sine (fs, hz, count, amplitude), tone_measure::sine (fs, hz, count, -0.5 * amplitude) };
    stereo_chunks::runInChunks (out.left, out.right, chunk, [&] (float* l, float* r, int n) { module.process (l, r, n); }, [] {});
    return out;
}

// Amplitude of the k-th harmonic of f0 in the second half of x. f0 divides fs, so the harmonics
// are orthogonal over whole periods and can be measured one at a time.
double harmonicAmplitude (const std::vector<float>& x, double f0, int k)
{
    return std::abs (tone_measure::phasorOf (x.data(), x.size() / 2, x.size(), fs, k * f0));
}

// One period of the saturated tone s(θ) = curve(g·A·sin θ)/g on a fine grid (exact for such
// smooth periodic functions): its k-th Fourier coefficient, and the level match <x·x>/<x·s> that
// makes its fundamental equal to the clean tone's.
struct SaturatedTone
{
    std::complex<double> coefficient (int k) const
    {
        std::complex<double> sum;
        for (size_t i = 0; i < s.size(); ++i)
            sum += s[i] * std::polar (1.0, -k * 2.0 * tone_measure::pi * (double) i / (double) s.size());
        return 2.0 * sum / (double) s.size();
    }

    std::vector<double> x, s;
    double levelMatch = 1.0;
};

SaturatedTone saturate (int mode, double drive, double amplitude)
{
    const double g = std::pow (10.0, 1.5 * drive);
    const int points = 8192;
    SaturatedTone tone;
    double xx = 0.0, xs = 0.0;
    for (int i = 0; i < points; ++i)
    {
        const double x = amplitude * std::sin (2.0 * tone_measure::pi * i / points);
        tone.x.push_back (x);
        tone.s.push_back (exciterCurve (mode, g * x) / g);
        xx += x * x;
        xs += x * tone.s.back();
    }
    tone.levelMatch = xx / xs;
    return tone;
}

// The k-th harmonic (k >= 2) the exciter adds: (k_match·s − x)·w, with weight w = drive + 0.5.
double expectedHarmonic (int mode, double drive, double amplitude, int k)
{
    const SaturatedTone tone = saturate (mode, drive, amplitude);
    return (drive + 0.5) * tone.levelMatch * std::abs (tone.coefficient (k));
}
} // namespace

TEST (ExciterModule, CurvesPassThroughZeroAndFollowTheirFormulas)
{
    for (int mode = 0; mode < 4; ++mode)
        EXPECT_EQ (exciterCurve (mode, 0.0), 0.0) << mode; // exactly: silence stays silence

    for (double x : { -3.0, -0.4, 0.1, 0.9, 5.0 })
    {
        EXPECT_NEAR (exciterCurve (0, x), std::tanh (x + 0.25) - std::tanh (0.25), 1e-8);
        EXPECT_DOUBLE_EQ (exciterCurve (1, x), x / std::sqrt (1.0 + x * x));
        EXPECT_DOUBLE_EQ (exciterCurve (2, x), std::tanh (x));
        EXPECT_NEAR (exciterCurve (3, x), x / std::pow (1.0 + std::pow (std::abs (x), 6.0), 1.0 / 6.0), 1e-14);
        EXPECT_EQ (exciterCurve (-2, x), exciterCurve (0, x));
        EXPECT_EQ (exciterCurve (9, x), exciterCurve (3, x));
    }
}

TEST (ExciterModule, InlineCurvesFollowTheExactOnesWithinDoubleRounding)
{
    for (int mode = 0; mode < 4; ++mode)
    {
        EXPECT_EQ (exciterCurveInline (mode, 0.0), 0.0) << mode; // exactly: silence stays silence
        double worst = 0.0;
        for (int i = -40000; i <= 40000; ++i)
        {
            const double x = i * 1e-3; // −40 … 40: a full-scale band at 30 dB of drive and beyond
            worst = std::max (worst, std::abs (exciterCurveInline (mode, x) - exciterCurve (mode, x)));
        }
        EXPECT_LT (worst, 2e-15) << mode;
    }
}

TEST (ExciterModule, WithoutDriveOrMixTheToneOnlyPassesTheAllPassFilters)
{
    Settings undriven;
    undriven.bandCount = 3;
    Settings unmixed = undriven;
    unmixed.drivePercent = { 100.0f, 100.0f, 100.0f, 100.0f };
    unmixed.modes = { 0, 1, 2, 3 };
    unmixed.mixPercent = 0.0f;

    for (double hz : { 50.0, 250.0, 1000.0, 2500.0, 9000.0, 18000.0 })
    {
        SCOPED_TRACE (hz);
        ExciterModule a = preparedExciter (undriven), b = preparedExciter (unmixed);
        const size_t count = 24000;
        const Stereo outA = playSine (a, hz, 0.7, count);
        const Stereo outB = playSine (b, hz, 0.7, count);

        // Mix 0 removes the harmonics exactly: the same samples as without drive.
        EXPECT_EQ (outA.left, outB.left);
        EXPECT_EQ (outA.right, outB.right);

        // The crossover sum and the half-band filters are flat in the passband: the tone keeps its
        // level, and nothing else is left after taking it out.
        const auto phasor = tone_measure::phasorOf (outA.left.data(), count / 2, count, fs, hz);
        EXPECT_NEAR (tone_measure::dbOf (std::abs (phasor) / 0.7), 0.0, 0.001);
        double residue = 0.0;
        for (size_t n = count / 2; n < count; ++n)
            residue = std::max (residue, std::abs (outA.left[n] - std::real (phasor * std::polar (1.0, 2.0 * tone_measure::pi * hz * n / fs))));
        EXPECT_LT (residue, 1e-4);
    }
}

TEST (ExciterModule, HarmonicsAppearAtTheOrdersEachCurvePredicts)
{
    const double f0 = 1000.0; // 48 samples per period
    const double amplitude = 0.25;
    for (int mode = 0; mode < 4; ++mode)
        for (float drivePercent : { 30.0f, 100.0f })
        {
            SCOPED_TRACE (testing::Message() << "mode " << mode << ", drive " << drivePercent);
            Settings s;
            s.drivePercent = { drivePercent, 0.0f, 0.0f, 0.0f };
            s.modes = { mode, 0, 0, 0 };
            ExciterModule module = preparedExciter (s);
            const Stereo out = playSine (module, f0, amplitude, 24000);

            const double third = harmonicAmplitude (out.left, f0, 3);
            for (int k = 2; k <= 7; ++k)
            {
                const double measured = harmonicAmplitude (out.left, f0, k);
                const double expected = expectedHarmonic (mode, drivePercent * 0.01, amplitude, k);
                const bool symmetric = mode != 0;
                if (symmetric && k % 2 == 0)
                    EXPECT_LT (measured, 1e-5 * third) << "even harmonic " << k;
                else
                    EXPECT_NEAR (measured, expected, 0.002 * expected + 2e-7) << "harmonic " << k;
            }
            if (mode == 0)
            {
                EXPECT_GT (harmonicAmplitude (out.left, f0, 2), 0.05 * third);
            }
        }
}

TEST (ExciterModule, TheFundamentalKeepsItsLevelAndPolarityAtEveryDrive)
{
    // A 1 kHz tone at −12 dBFS in one band, every curve at 0 … 100 % drive, measured against the
    // same path without drive (the oversampling filters alone). Saturating the band lowers its
    // own fundamental by up to 1 − a1/A of the curve; the level match must leave none of that.
    const double f0 = 1000.0, amplitude = std::pow (10.0, -12.0 / 20.0);
    ExciterModule undriven = preparedExciter ({});
    const Stereo clean = playSine (undriven, f0, amplitude, 24000);
    const auto cleanFundamental = tone_measure::phasorOf (clean.left.data(), 12000, 24000, fs, f0);

    for (int mode = 0; mode < 4; ++mode)
        for (float drivePercent : { 0.0f, 25.0f, 50.0f, 75.0f, 100.0f })
        {
            SCOPED_TRACE (testing::Message() << "mode " << mode << ", drive " << drivePercent);
            Settings s;
            s.drivePercent = { drivePercent, 0.0f, 0.0f, 0.0f };
            s.modes = { mode, 0, 0, 0 };
            ExciterModule module = preparedExciter (s);
            const Stereo out = playSine (module, f0, amplitude, 24000);

            const auto ratio = tone_measure::phasorOf (out.left.data(), 12000, 24000, fs, f0) / cleanFundamental;
            EXPECT_NEAR (tone_measure::dbOf (std::abs (ratio)), 0.0, 0.05);
            EXPECT_NEAR (std::arg (ratio), 0.0, 0.01); // radians: the polarity and phase stay

            // The harmonics still rise with the drive as the curve predicts.
            if (drivePercent > 0.0f)
                for (int k = 2; k <= 5; ++k)
                {
                    const double expected = expectedHarmonic (mode, drivePercent * 0.01, amplitude, k);
                    if (expected > 1e-5)
                    {
                        EXPECT_NEAR (harmonicAmplitude (out.left, f0, k), expected, 0.01 * expected) << "harmonic " << k;
                    }
                }
        }
}

TEST (ExciterModule, OnlyDrivenBandsGainHarmonics)
{
    // A 5 kHz tone lives in the third of three bands; driving the first band adds nothing to it.
    const double f0 = 5000.0 / 3.0; // the tone is the third multiple: harmonics at whole multiples
    for (int drivenBand : { 0, 2 })
    {
        Settings s;
        s.bandCount = 3;
        s.drivePercent[drivenBand] = 100.0f;
        s.modes = { 2, 2, 2, 2 };
        ExciterModule module = preparedExciter (s);
        const Stereo out = playSine (module, 5000.0, 0.5, 24000);
        const double fundamental = harmonicAmplitude (out.left, f0, 3);
        const double thirdOfTone = harmonicAmplitude (out.left, f0, 9); // 15 kHz
        if (drivenBand == 0)
            EXPECT_LT (thirdOfTone, 1e-6 * fundamental);
        else
            EXPECT_GT (thirdOfTone, 0.01 * fundamental);
    }
}

TEST (ExciterModule, NoDirectCurrentReachesTheOutput)
{
    // The tube curve is asymmetric: a driven sine makes a large DC part, which the blocker removes.
    Settings s;
    s.drivePercent = { 100.0f, 0.0f, 0.0f, 0.0f };
    s.modes = { 0, 0, 0, 0 };
    const SaturatedTone tone = saturate (0, 1.0, 0.5);
    const double unblockedDc = 1.5 * tone.levelMatch * 0.5 * std::abs (tone.coefficient (0));
    ASSERT_GT (unblockedDc, 0.005);

    ExciterModule module = preparedExciter (s);
    const Stereo out = playSine (module, 1000.0, 0.5, 48000);
    double mean = 0.0;
    for (size_t n = 24000; n < 48000; ++n) // 500 whole periods
        mean += out.left[n];
    EXPECT_LT (std::abs (mean / 24000.0), 1e-3 * unblockedDc);

    ExciterModule silent = preparedExciter (s);
    std::vector<float> left (4096, 0.0f), right (4096, 0.0f);
    silent.process (left.data(), right.data(), 4096);
    EXPECT_EQ (*std::max_element (left.begin(), left.end(), [] (float a, float b) { return std::abs (a) < std::abs (b); }), 0.0f);
}

TEST (ExciterModule, LongCallsAreWorkedThroughInPassesOfTheOversamplerSize)
{
    Settings s;
    s.bandCount = 2;
    s.drivePercent = { 60.0f, 80.0f, 0.0f, 0.0f };
    s.modes = { 0, 3, 0, 0 };
    ExciterModule whole = preparedExciter (s), pieces = preparedExciter (s);
    const Stereo a = playSine (whole, 440.0, 0.5, 5000, 5000);
    const Stereo b = playSine (pieces, 440.0, 0.5, 5000, 512);
    EXPECT_EQ (a.left, b.left);
    EXPECT_EQ (a.right, b.right);
}

TEST (ExciterModule, AudioStaysUntouchedBeforePreparation)
{
    ExciterModule module;
    const float drive[4] = { 100.0f, 100.0f, 100.0f, 100.0f };
    const int modes[4] = { 0, 1, 2, 3 };
    module.setParameters (4, splits, drive, modes, 100.0f);
    const std::vector<float> input = tone_measure::sine (fs, 440.0, 1500);
    std::vector<float> left = input, right = input;
    module.process (left.data(), right.data(), (int) input.size());
    EXPECT_EQ (left, input);
    EXPECT_EQ (right, input);
}
