#include "ShapedNoise.h"
#include "dsp/ThirdOctaveAnalyser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <vector>

namespace third_octave_analyser_test
{
namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double bandDamping = 1.0 / 4.32;

std::vector<float> sine (double hz, double amplitude, double sampleRate, int count)
{
    std::vector<float> s ((size_t) count);
    for (int n = 0; n < count; ++n)
        s[(size_t) n] = (float) (amplitude * std::sin (2.0 * pi * hz * n / sampleRate));
    return s;
}

// |H|² of a unity-peak band-pass of damping k centred at fc, at f, with the bilinear prewarp.
double bandPassPower (double f, double fc, double sampleRate)
{
    const double w = std::tan (pi * f / sampleRate) / std::tan (pi * fc / sampleRate);
    const std::complex<double> h = std::complex<double> (0.0, bandDamping * w) / std::complex<double> (1.0 - w * w, bandDamping * w);
    return std::norm (h);
}

// Energy over log frequency of the analog band-pass, relative to a third octave, in dB:
// ∫ |H|² d(ln f) = (k²/2) · 2/(k·√(4 − k²)) · (π/2 + atan((2 − k²)/(k·√(4 − k²)))).
double closedFormCorrectionDb()
{
    const double k = bandDamping;
    const double root = k * std::sqrt (4.0 - k * k);
    const double integral = 0.5 * k * k * 2.0 / root * (pi / 2.0 + std::atan ((2.0 - k * k) / root));
    return 10.0 * std::log10 (integral / (std::log (2.0) / 3.0));
}

// Plays the first half of the signal to settle the filters, drops what was accumulated (the
// filter memory stays), then measures the second half.
BandCurve steadyLevels (ThirdOctaveAnalyser& analyser, const std::vector<float>& left, const float* right)
{
    const int half = (int) left.size() / 2;
    analyser.process (left.data(), right, half);
    std::fill (std::begin (analyser.bandEnergy), std::end (analyser.bandEnergy), 0.0);
    analyser.sampleCount = 0;
    analyser.process (left.data() + half, right != nullptr ? right + half : nullptr, (int) left.size() - half);
    return analyser.getBandLevelsDb();
}

// Pink noise from 5 Hz to Nyquist, periodic in 2^log2Length samples.
std::vector<float> pinkNoise (double sampleRate, int log2Length, double rms)
{
    return shaped_noise::tiltedNoise (sampleRate, log2Length, 0.0, rms, 42, 5.0);
}

// Mean square per unit of ln(frequency) of that noise: its bins share the mean square in
// proportion to binHz/f = 1/k.
double pinkDensity (double sampleRate, int log2Length, double rms)
{
    const int length = 1 << log2Length;
    const double binHz = sampleRate / length;
    double logWidth = 0.0;
    for (int k = 1; k < length / 2; ++k)
        if (k * binHz >= 5.0)
            logWidth += 1.0 / k;
    return rms * rms / logWidth;
}
} // namespace

TEST (ThirdOctaveAnalyser, ReadsMinus140WithoutSamplesAndAtOrAbove045TimesTheRate)
{
    auto analyser = std::make_unique<ThirdOctaveAnalyser>();
    for (float level : analyser->getBandLevelsDb())
        EXPECT_EQ (level, -140.0f);

    analyser->prepare (44100.0);
    for (float level : analyser->getBandLevelsDb())
        EXPECT_EQ (level, -140.0f);

    // At 44.1 kHz band 30 (20159 Hz) lies above 19845 Hz and is never measured; band 29 is.
    const std::vector<float> noise = pinkNoise (44100.0, 15, 0.1);
    analyser->process (noise.data(), noise.data(), (int) noise.size());
    const BandCurve levels = analyser->getBandLevelsDb();
    EXPECT_EQ (levels[30], -140.0f);
    for (int b = 0; b < 30; ++b)
        EXPECT_GT (levels[(size_t) b], -60.0f) << "band " << b;

    analyser->reset();
    for (float level : analyser->getBandLevelsDb())
        EXPECT_EQ (level, -140.0f);

    // At 48 kHz every band is measured.
    analyser->prepare (48000.0);
    analyser->process (noise.data(), noise.data(), (int) noise.size());
    for (float level : analyser->getBandLevelsDb())
        EXPECT_GT (level, -60.0f);
}

TEST (ThirdOctaveAnalyser, SineAtABandCentreReadsItsMeanSquareLessTheCorrection)
{
    // A full-scale sine at 1 kHz on both channels: −3 dB of mean square less the correction of
    // about 1.65 dB, measured from the start.
    {
        auto analyser = std::make_unique<ThirdOctaveAnalyser>();
        analyser->prepare (48000.0);
        const std::vector<float> tone = sine (1000.0, 1.0, 48000.0, 48000);
        analyser->process (tone.data(), tone.data(), (int) tone.size());
        EXPECT_NEAR (analyser->bandCorrectionDb[17], closedFormCorrectionDb(), 0.03);
        EXPECT_NEAR (analyser->getBandLevelsDb()[17], -4.7, 0.05);
    }

    // In steady state every band reads the sine's mean square times its band-pass power there,
    // less its correction: the band holding the sine at its full mean square.
    struct Case
    {
        double sampleRate;
        int band;
        double amplitude;
    };
    const Case cases[] = {
        { 48000.0, 17, 1.0 }, { 48000.0, 3, 0.5 }, { 48000.0, 0, 0.25 },  { 48000.0, 29, 1.0 },
        { 48000.0, 30, 0.1 }, { 44100.0, 29, 1.0 }, { 96000.0, 24, 0.7 }, { 96000.0, 30, 1.0 },
    };
    for (const Case& c : cases)
    {
        auto analyser = std::make_unique<ThirdOctaveAnalyser>();
        analyser->prepare (c.sampleRate);
        const double hz = bandCentreHz (c.band);
        const std::vector<float> tone = sine (hz, c.amplitude, c.sampleRate, (int) (8.0 * c.sampleRate)); // 4 s settling, 4 s measured
        const BandCurve levels = steadyLevels (*analyser, tone, tone.data());

        const double meanSquare = c.amplitude * c.amplitude / 2.0;
        EXPECT_NEAR (levels[(size_t) c.band], 10.0 * std::log10 (meanSquare) - analyser->bandCorrectionDb[c.band], 0.01)
            << "fs " << c.sampleRate << " band " << c.band;

        for (int b = 0; b < bandCurveSize; ++b)
        {
            if (bandCentreHz (b) >= 0.45 * c.sampleRate)
                continue;
            const double power = meanSquare * bandPassPower (hz, bandCentreHz (b), c.sampleRate);
            if (power < meanSquare * 1e-3)
                continue; // far bands hold little more than the rounding of the float input
            EXPECT_NEAR (levels[(size_t) b], 10.0 * std::log10 (power) - analyser->bandCorrectionDb[b], 0.01)
                << "fs " << c.sampleRate << " tone in band " << c.band << ", band " << b;
        }
    }
}

TEST (ThirdOctaveAnalyser, PinkNoiseReadsFlatFrom40HzTo16kHz)
{
    for (double fs : { 44100.0, 48000.0, 96000.0 })
    {
        // Every third octave of pink noise holds the same mean square: density · ln(2)/3.
        const double expectedDb = 10.0 * std::log10 (pinkDensity (fs, 17, 0.1) * std::log (2.0) / 3.0);
        auto analyser = std::make_unique<ThirdOctaveAnalyser>();
        analyser->prepare (fs);
        std::vector<float> noise = pinkNoise (fs, 17, 0.1);
        noise.insert (noise.end(), noise.begin(), noise.end()); // one period settles, one is measured
        const BandCurve levels = steadyLevels (*analyser, noise, noise.data());
        // The noise's spectrum is exact, so the bands must be far flatter than the 0.5 dB a
        // listener would notice: anything beyond rounding means a wrong band or correction.
        for (int b = 3; b <= 29; ++b) // nominal 40 Hz … 16 kHz
            EXPECT_NEAR (levels[(size_t) b], expectedDb, 0.02) << "fs " << fs << " band " << b;
    }
}

TEST (ThirdOctaveAnalyser, WithoutARightChannelMeasuresTheLeftAtFullLevel)
{
    const std::vector<float> tone = sine (bandCentreHz (14), 0.5, 48000.0, 48000);
    const std::vector<float> silence (tone.size(), 0.0f);

    auto both = std::make_unique<ThirdOctaveAnalyser>();
    auto leftOnly = std::make_unique<ThirdOctaveAnalyser>();
    auto halfSilent = std::make_unique<ThirdOctaveAnalyser>();
    for (auto* a : { both.get(), leftOnly.get(), halfSilent.get() })
        a->prepare (48000.0);

    const BandCurve reference = steadyLevels (*both, tone, tone.data());
    const BandCurve withoutRight = steadyLevels (*leftOnly, tone, nullptr);
    const BandCurve withSilentRight = steadyLevels (*halfSilent, tone, silence.data());
    for (int b = 10; b <= 18; ++b)
    {
        EXPECT_FLOAT_EQ (withoutRight[(size_t) b], reference[(size_t) b]) << "band " << b;
        EXPECT_NEAR (withSilentRight[(size_t) b], reference[(size_t) b] - 20.0 * std::log10 (2.0), 1e-3) << "band " << b;
    }
}
} // namespace third_octave_analyser_test
