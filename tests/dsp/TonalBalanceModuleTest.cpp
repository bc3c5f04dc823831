#include "ShapedNoise.h"
#include "dsp/TonalBalanceModule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tonal_balance_module_test
{
namespace
{
constexpr int bands = TonalBalanceModule::bandCount;
constexpr double pi = 3.14159265358979323846;

using Levels = float[bands];

const Levels flatTarget = {};

// Runs the module over a looped mono programme for the given seconds (in chunks of 512, settings
// set before every chunk as the processor does) and returns the mean of correctionDb and
// deviationDb over the last averageSeconds; the processed audio goes to output when given.
struct Averages
{
    double correctionDb[bands] = {};
    double deviationDb[bands] = {};
};

struct Settings
{
    float amountPercent = 100.0f, clarityPercent = 0.0f;
    int speed = 0;
    float tilt = 0.0f;
};

Averages runLooped (TonalBalanceModule& module, const std::vector<float>& loop, double seconds, double averageSeconds,
                    const Settings& settings, std::vector<float>* output = nullptr)
{
    const long long total = std::llround (seconds * module.sampleRate);
    const long long averageFrom = total - std::llround (averageSeconds * module.sampleRate);
    std::vector<float> left (512), right (512);
    Averages averages;
    long long position = 0, chunks = 0;
    while (position < total)
    {
        const int n = (int) std::min<long long> (512, total - position);
        for (int i = 0; i < n; ++i)
            left[(size_t) i] = right[(size_t) i] = loop[(size_t) ((position + i) % (long long) loop.size())];
        module.setSettings (settings.amountPercent, settings.clarityPercent, settings.speed, settings.tilt, flatTarget);
        module.process (left.data(), right.data(), n);
        if (output != nullptr)
            output->insert (output->end(), left.begin(), left.begin() + n);
        if (position >= averageFrom)
        {
            for (int b = 0; b < bands; ++b)
            {
                averages.correctionDb[b] += module.correctionDb[b];
                averages.deviationDb[b] += module.deviationDb[b];
            }
            ++chunks;
        }
        position += n;
    }
    for (int b = 0; b < bands; ++b)
    {
        averages.correctionDb[b] /= (double) chunks;
        averages.deviationDb[b] /= (double) chunks;
    }
    return averages;
}

// The shape the analysis should measure on shaped noise, from the noise's own bins: each band is
// an octave band-pass of unity peak (damping 0.7072135785007072) on its octave centre, its level
// less the band-pass's energy over one octave of pink noise, relative to the mean of bands 3 … 8.
std::vector<double> expectedDeviationDb (double rate, int log2Length, double slope)
{
    const size_t n = size_t (1) << log2Length;
    std::vector<double> level (bands);
    for (int b = 0; b < bands; ++b)
    {
        const double centre = TonalBalanceModule::octaveCentresHz[b];
        const double damping = 0.7072135785007072;
        FilterCascade bandPass;
        bandPass.addSvfStage (std::tan (pi * std::min (centre, 0.49 * rate) / rate), damping, 0.0, damping, 0.0);
        double power = 0.0;
        for (size_t k = 1; k < n / 2; ++k)
        {
            const double f = (double) k * rate / (double) n;
            if (f >= 10.0)
                power += std::norm (bandPass.response (f, rate)) * shaped_noise::tiltedPower (f, slope);
        }
        level[(size_t) b] = 10.0 * std::log10 (power) - bandPass.stages[0].bandEnergyCorrectionDb (centre, 1.0, rate);
    }
    double reference = 0.0;
    for (int b = 3; b <= 8; ++b)
        reference += level[(size_t) b] / 6.0;
    for (double& l : level)
        l -= reference;
    return level;
}

double bandLevelDb (const TonalBalanceModule& module, int b)
{
    return 10.0 * std::log10 (std::max (module.meanSquare[b], 1e-14)) - module.analysisCorrectionDb[b];
}
} // namespace

TEST (TonalBalanceModule, TargetShapeIsTiltedAroundOneKilohertzAndCentredOnTheMidBands)
{
    struct Case
    {
        Levels target;
        float tilt;
        Levels expected;
    };
    const Case cases[] = {
        // +1 dB/octave on a flat target: −5 … +4 dB, then shifted by the mid-band mean of 0.5 dB.
        { {}, 1.0f, { -5.5f, -4.5f, -3.5f, -2.5f, -1.5f, -0.5f, 0.5f, 1.5f, 2.5f, 3.5f } },
        { {}, -2.0f, { 11.0f, 9.0f, 7.0f, 5.0f, 3.0f, 1.0f, -1.0f, -3.0f, -5.0f, -7.0f } },
        // A target's own level does not matter, only its shape.
        { { 14, 13, 12, 10, 10, 10, 10, 10, 10, 4 }, 0.0f, { 4, 3, 2, 0, 0, 0, 0, 0, 0, -6 } },
        { { 3, 2, 1, 0, 0, 0, -1, -2, -3, -4 }, 0.5f, { 1.25f, 0.75f, 0.25f, -0.25f, 0.25f, 0.75f, 0.25f, -0.25f, -0.75f, -1.25f } },
    };
    for (const Case& c : cases)
    {
        TonalBalanceModule module;
        module.prepare (48000.0);
        module.setSettings (50.0f, 0.0f, 1, c.tilt, c.target);
        double midMean = 0.0;
        for (int b = 0; b < bands; ++b)
        {
            EXPECT_NEAR (module.targetDb[b], c.expected[b], 1e-5) << "tilt " << c.tilt << ", band " << b;
            if (b >= 3 && b <= 8)
                midMean += module.targetDb[b] / 6.0;
        }
        EXPECT_NEAR (midMean, 0.0, 1e-6);
    }

    // Percentages are clamped to 0 … 100 %.
    TonalBalanceModule module;
    module.prepare (48000.0);
    module.setSettings (150.0f, -20.0f, 1, 0.0f, flatTarget);
    EXPECT_EQ (module.amount, 1.0f);
    EXPECT_EQ (module.clarity, 0.0f);
    module.setSettings (-5.0f, 250.0f, 1, 0.0f, flatTarget);
    EXPECT_EQ (module.amount, 0.0f);
    EXPECT_EQ (module.clarity, 1.0f);
}

TEST (TonalBalanceModule, LevelAveragingFollowsTheSpeedChoice)
{
    // A 1 kHz tone switched on: the 1 kHz band's mean square reaches 1 − 1/e of its final value
    // after the speed's averaging time (3 s, 0.9 s, 0.25 s; choices outside 0 … 2 are clamped).
    struct Case
    {
        int speed;
        double seconds;
    };
    const Case cases[] = { { 0, 3.0 }, { 1, 0.9 }, { 2, 0.25 }, { -4, 3.0 }, { 9, 0.25 } };
    for (const double rate : { 44100.0, 48000.0 })
        for (const Case& c : cases)
        {
            TonalBalanceModule module;
            module.prepare (rate);
            const long long settle = std::llround (c.seconds * rate);
            std::vector<float> left (512), right (512);
            double atTimeConstant = 0.0;
            for (long long n = 0; n < 6 * settle; n += 512)
            {
                for (int i = 0; i < 512; ++i)
                    left[(size_t) i] = right[(size_t) i] = (float) (0.5 * std::sin (2.0 * pi * 1000.0 * (double) (n + i) / rate));
                module.setSettings (0.0f, 0.0f, c.speed, 0.0f, flatTarget);
                module.process (left.data(), right.data(), 512);
                if (n < settle && n + 512 >= settle)
                    atTimeConstant = module.meanSquare[5];
            }
            // The chunk ends up to 512 samples after the time constant: allow for it.
            const double expected = (1.0 - std::exp (-1.0)) * module.meanSquare[5];
            EXPECT_NEAR (atTimeConstant / expected, 1.0, 0.02 + 512.0 / (double) settle) << "speed " << c.speed << " at " << rate;
        }
}

TEST (TonalBalanceModule, PassesAudioUnchangedUnpreparedOrWithNothingToCorrect)
{
    const std::vector<float> noise = shaped_noise::tiltedNoise (48000.0, 14, 1.5, 0.1, 7);
    for (const bool prepared : { false, true })
    {
        TonalBalanceModule module;
        if (prepared)
            module.prepare (48000.0);
        std::vector<float> left = noise, right = noise;
        for (size_t i = 0; i < right.size(); ++i)
            right[i] *= -0.5f;
        // Amount 0 and no clarity: nothing is wanted, every bell stays unapplied.
        module.setSettings (0.0f, 0.0f, 2, 0.0f, flatTarget);
        for (size_t i = 0; i < noise.size(); i += 512)
            module.process (left.data() + i, right.data() + i, 512);
        for (size_t i = 0; i < noise.size(); ++i)
        {
            ASSERT_EQ (left[i], noise[i]) << "prepared " << prepared << ", sample " << i;
            ASSERT_EQ (right[i], noise[i] * -0.5f) << "prepared " << prepared << ", sample " << i;
        }
    }
}

TEST (TonalBalanceModule, ConvergesOnTiltedNoiseTowardsTheTargetWithinItsLimits)
{
    // Noise whose power per octave changes by `slope` dB per octave measures a deviation of about
    // slope·(b − 5.5) dB (band minus the mean of bands 3 … 8; exactly as expectedDeviationDb
    // integrates it), and a flat target tilted by `tilt` is tilt·(b − 5.5) dB. The measurement is
    // taken before the bells, so the correction settles on what is wanted: −error·amount, plus
    // the clarity lift in the presence bands lying below their target, limited to −6 … +3 dB
    // (up to +6 dB in the presence bands with clarity).
    struct Case
    {
        double rate, slope;
        Settings settings;
    };
    const Case cases[] = {
        { 48000.0, 1.5, { 100.0f, 0.0f, 0, 0.0f } },   // bright: cuts the top, lifts the bottom, both clamped
        { 44100.0, 0.0, { 100.0f, 0.0f, 0, 0.6f } },   // pink against a rising target
        { 48000.0, -1.5, { 100.0f, 100.0f, 0, 0.0f } }, // dark, full clarity: presence up to +6 dB
        { 44100.0, -1.0, { 40.0f, 50.0f, 0, 0.5f } },
    };
    constexpr int log2Length = 18;
    for (const Case& c : cases)
    {
        const std::vector<float> noise = shaped_noise::tiltedNoise (c.rate, log2Length, c.slope, 0.1, 11);
        const std::vector<double> deviation = expectedDeviationDb (c.rate, log2Length, c.slope);
        TonalBalanceModule module;
        module.prepare (c.rate);
        std::vector<float> output;
        const Averages measured = runLooped (module, noise, 24.0, 8.0, c.settings, &output);

        const double amount = c.settings.amountPercent * 0.01, clarity = c.settings.clarityPercent * 0.01;
        double inputError = 0.0;
        for (int b = 0; b < bands; ++b)
        {
            EXPECT_NEAR (deviation[(size_t) b], c.slope * (b - 5.5), 0.5) << "slope " << c.slope << ", band " << b;
            const double target = c.settings.tilt * (b - 5.5);
            const double error = deviation[(size_t) b] - target;
            double want = -error * amount, maxBoost = 3.0;
            if (b >= 5 && b <= 8 && error < 0.0)
            {
                maxBoost = 3.0 + 3.0 * clarity;
                want += std::min (-error, 3.0) * clarity * 0.8;
            }
            const double expectedCorrection = std::clamp (want, -6.0, maxBoost);

            EXPECT_NEAR (measured.deviationDb[b], deviation[(size_t) b], 0.1) << "slope " << c.slope << ", band " << b;
            EXPECT_NEAR (measured.correctionDb[b], expectedCorrection, 0.1) << "slope " << c.slope << ", band " << b;
            EXPECT_GE (measured.correctionDb[b], -6.0 - 1e-6);
            EXPECT_LE (measured.correctionDb[b], maxBoost + 1e-6);
            inputError += error * error;
        }

        // The corrected audio, measured by a second module that only listens, lies closer to
        // the target than the input did.
        TonalBalanceModule listener;
        listener.prepare (c.rate);
        const std::vector<float> settledOutput (output.end() - (long) noise.size(), output.end());
        const Averages heard = runLooped (listener, settledOutput, 24.0, 8.0, { 0.0f, 0.0f, 0, 0.0f });
        double outputError = 0.0;
        for (int b = 0; b < bands; ++b)
            outputError += std::pow (heard.deviationDb[b] - c.settings.tilt * (b - 5.5), 2.0);
        EXPECT_LT (outputError, 0.3 * inputError) << "slope " << c.slope;
    }
}

TEST (TonalBalanceModule, SilenceFadesEveryCorrectionOutEvenWithClarity)
{
    TonalBalanceModule module;
    module.prepare (48000.0);
    const Levels start = { -6, -4, -2, 0.5f, 1, 2, 3, 4, 6, 3 };
    std::copy (std::begin (start), std::end (start), module.correctionDb);
    // A target far above the measured (silent) presence bands would ask for the clarity lift.
    const Levels presenceTarget = { 0, 0, 0, 0, 0, 6, 6, 6, 6, 0 };
    std::vector<float> left (512, 0.0f), right (512, 0.0f);
    int updates = 0;
    for (int chunk = 0; chunk < 4; ++chunk)
    {
        module.setSettings (100.0f, 100.0f, 2, 0.0f, presenceTarget);
        module.process (left.data(), right.data(), 512);
        updates += 512 / TonalBalanceModule::updateInterval;
        for (int b = 0; b < bands; ++b)
            EXPECT_NEAR (module.correctionDb[b], start[b] * std::pow (0.95, updates), 1e-4) << "band " << b;
    }
}

TEST (TonalBalanceModule, BandBelowHundredDecibelsGetsNoCorrectionOfItsOwn)
{
    // A quiet 2 kHz tone: the mid bands measure well above silence, the 31.5 Hz band hears only
    // the tone's leakage, below −100 dB. The steep target would ask every band to move.
    TonalBalanceModule module;
    const double rate = 48000.0;
    module.prepare (rate);
    const Levels steepTarget = { 12, 9, 6, 3, 0, 0, -3, -6, -9, -12 };
    std::vector<float> left (512), right (512);
    for (long long n = 0; n < (long long) (3.0 * rate); n += 512)
    {
        for (int i = 0; i < 512; ++i)
            left[(size_t) i] = right[(size_t) i] = (float) (4e-4 * std::sin (2.0 * pi * 2000.0 * (double) (n + i) / rate));
        module.setSettings (100.0f, 0.0f, 2, 0.0f, steepTarget);
        module.process (left.data(), right.data(), 512);
    }
    double reference = 0.0;
    for (int b = 3; b <= 8; ++b)
        reference += bandLevelDb (module, b) / 6.0;
    ASSERT_GT (reference, -85.0);
    ASSERT_LT (bandLevelDb (module, 0), -100.0);

    EXPECT_EQ (module.correctionDb[0], 0.0f);
    for (int b = 1; b < bands; ++b)
    {
        if (bandLevelDb (module, b) > -95.0)
        {
            EXPECT_GT (std::fabs (module.correctionDb[b]), 0.5f) << "band " << b;
        }
    }
}
} // namespace tonal_balance_module_test
