#include "EveryTarget.h"
#include "ShapedNoise.h"
#include "dsp/DisplayAnalyser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace display_analyser_test
{
namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double fs = 48000.0;

std::vector<float> sine (double hz, double amplitude, int count)
{
    std::vector<float> s ((size_t) count);
    for (int n = 0; n < count; ++n)
        s[(size_t) n] = (float) (amplitude * std::sin (2.0 * pi * hz * n / fs));
    return s;
}

std::unique_ptr<DisplayAnalyser> preparedAnalyser()
{
    auto analyser = std::make_unique<DisplayAnalyser>();
    analyser->prepare (fs);
    return analyser;
}

void play (DisplayAnalyser& analyser, const std::vector<float>& left, const std::vector<float>& right)
{
    // Blocks of an awkward size, as a host may deliver them.
    for (size_t start = 0; start < left.size(); start += 333)
    {
        const int n = (int) std::min<size_t> (333, left.size() - start);
        analyser.process (left.data() + start, right.data() + start, n);
    }
}

double ratioDb (double numerator, double denominator)
{
    return 10.0 * std::log10 (std::max (numerator, 1e-300) / std::max (denominator, 1e-300));
}
} // namespace

TEST (DisplayAnalyser, AveragesSettleWithAThreeSecondTimeConstant)
{
    // From a reset, a steady input of mean square P reads P·(1 − e^(−t/3 s)).
    auto analyser = preparedAnalyser();
    const double amplitude = 0.5;
    const std::vector<float> tone = sine (1000.0, amplitude, (int) (3.0 * fs));
    play (*analyser, tone, tone);

    const double settled = 1.0 - std::exp (-1.0);
    const double meanSquare = amplitude * amplitude / 2.0;
    EXPECT_NEAR (analyser->meanSquare / (meanSquare * settled), 1.0, 1e-3);
    // 1 kHz is the centre of band 17, whose unity-peak band-pass passes the whole tone.
    EXPECT_NEAR (analyser->bandEnergy[17] / (meanSquare * settled), 1.0, 2e-3);
    EXPECT_LT (analyser->bandEnergy[14], 0.1 * analyser->bandEnergy[17]);

    // Six more seconds: 1 − e^(−3).
    const std::vector<float> more = sine (1000.0, amplitude, (int) (9.0 * fs));
    play (*analyser, std::vector<float> (more.begin() + tone.size(), more.end()), std::vector<float> (more.begin() + tone.size(), more.end()));
    EXPECT_NEAR (analyser->meanSquare / (meanSquare * (1.0 - std::exp (-3.0))), 1.0, 1e-3);
}

TEST (DisplayAnalyser, SideToMidRatiosFollowTheChannelRelation)
{
    const std::vector<float> noise = shaped_noise::tiltedNoise (fs, 16, 0.0, 0.1, 5, 20.0);
    struct Case
    {
        const char* name;
        float rightGain; // right = rightGain · left
    };
    const Case cases[] = { { "identical", 1.0f }, { "opposite", -1.0f }, { "left only", 0.0f } };

    for (const Case& c : cases)
    {
        std::vector<float> right (noise);
        for (float& v : right)
            v *= c.rightGain;
        auto analyser = preparedAnalyser();
        play (*analyser, noise, right);

        for (int b = 0; b < DisplayAnalyser::crossoverBandCount; ++b)
        {
            const double ratio = ratioDb (analyser->sideEnergy[b], analyser->midEnergy[b]);
            if (c.rightGain == 1.0f)
                EXPECT_LT (ratio, -100.0) << c.name << " band " << b;
            else if (c.rightGain == -1.0f)
                EXPECT_GT (ratio, 100.0) << c.name << " band " << b;
            else
                EXPECT_NEAR (ratio, 0.0, 1e-9) << c.name << " band " << b; // mid = side = left/2
            EXPECT_GT (analyser->midEnergy[b] + analyser->sideEnergy[b], 1e-6) << c.name << " band " << b;
        }
    }
}

TEST (DisplayAnalyser, CrossoverSplitsAt150HzAnd3kHz)
{
    // At a split frequency both neighbouring bands carry a quarter of the tone's power (−6 dB
    // each in amplitude); the far band next to them carries far less.
    struct Case
    {
        double hz;
        int lowerBand;
    };
    for (const Case& c : { Case { 150.0, 0 }, Case { 3000.0, 1 } })
    {
        auto analyser = preparedAnalyser();
        const std::vector<float> tone = sine (c.hz, 0.5, (int) (2.0 * fs));
        play (*analyser, tone, tone);
        const double* mid = analyser->midEnergy;
        EXPECT_NEAR (ratioDb (mid[c.lowerBand], mid[c.lowerBand + 1]), 0.0, 0.05) << c.hz << " Hz";
        const int farBand = c.lowerBand == 0 ? 2 : 0;
        EXPECT_LT (ratioDb (mid[farBand], mid[c.lowerBand]), -20.0) << c.hz << " Hz";
    }
}

TEST (DisplayAnalyser, PeakJumpsAtOnceAndFallsBackWithAThreeSecondTimeConstant)
{
    auto analyser = preparedAnalyser();
    const double c = std::exp (-1.0 / (3.0 * fs));

    std::vector<float> left ((size_t) (3.0 * fs) + 1, 0.0f), right (left.size(), 0.0f);
    right[0] = -0.8f; // the louder channel counts, whatever its sign
    left[0] = 0.3f;
    analyser->process (left.data(), right.data(), 1);
    EXPECT_DOUBLE_EQ (analyser->peak, (double) 0.8f);

    // Three seconds of silence: 1/e of the peak is left.
    analyser->process (left.data() + 1, right.data() + 1, (int) left.size() - 1);
    EXPECT_NEAR (analyser->peak / ((double) 0.8f * std::exp (-1.0)), 1.0, 1e-6);

    // Below the held peak, it falls towards the current level rather than to zero.
    const double held = analyser->peak;
    const std::vector<float> steady ((size_t) fs, 0.1f);
    analyser->process (steady.data(), steady.data(), (int) steady.size());
    const double expected = (double) 0.1f + (held - (double) 0.1f) * std::pow (c, fs);
    EXPECT_NEAR (analyser->peak / expected, 1.0, 1e-6);

    // A louder sample takes over at once.
    const float loud = 0.9f;
    analyser->process (&loud, &loud, 1);
    EXPECT_DOUBLE_EQ (analyser->peak, (double) 0.9f);

}

TEST (DisplayAnalyser, AfterResetItMeasuresAsIfFresh)
{
    const std::vector<float> noise = shaped_noise::tiltedNoise (fs, 14, 0.0, 0.1, 9, 20.0);
    std::vector<float> right (noise.rbegin(), noise.rend());

    auto fresh = preparedAnalyser();
    play (*fresh, noise, right);

    auto used = preparedAnalyser();
    play (*used, right, noise);
    used->reset();
    play (*used, noise, right);

    EXPECT_EQ (used->peak, fresh->peak);
    EXPECT_EQ (used->meanSquare, fresh->meanSquare);
    for (int b = 0; b < bandCurveSize; ++b)
        EXPECT_EQ (used->bandEnergy[b], fresh->bandEnergy[b]) << "band " << b;
    for (int b = 0; b < DisplayAnalyser::crossoverBandCount; ++b)
    {
        EXPECT_EQ (used->midEnergy[b], fresh->midEnergy[b]) << "band " << b;
        EXPECT_EQ (used->sideEnergy[b], fresh->sideEnergy[b]) << "band " << b;
    }
}

TEST (DisplayAnalyser, BandEnergiesAreEachBandFilterRunOnItsOwnBitForBitOnEveryTarget)
{
    // Noise over the whole band, then a loud high tone and silence, in awkward blocks.
    std::vector<float> left = shaped_noise::tiltedNoise (fs, 14, 0.0, 0.3, 5, 20.0);
    for (float s : sine (15000.0, 0.99, 3000))
        left.push_back (s);
    left.resize (left.size() + 2000, 0.0f);
    const std::vector<float> right (left.rbegin(), left.rend());

    // Each band section alone on the mono sum, averaging its squared output.
    const auto reference = preparedAnalyser();
    FilterState states[bandCurveSize] {};
    double energy[bandCurveSize] {};
    for (size_t i = 0; i < left.size(); ++i)
    {
        const double mono = ((double) left[i] + (double) right[i]) * 0.5;
        for (int b = 0; b < bandCurveSize; ++b)
        {
            const double y = reference->bandStages[b].process (states[b], mono);
            energy[b] = (energy[b] - y * y) * reference->averageCoef + y * y;
        }
    }

    forEachWideTarget ([&]
    {
        auto analyser = preparedAnalyser();
        play (*analyser, left, right);
        for (int b = 0; b < bandCurveSize; ++b)
        {
            EXPECT_EQ (analyser->bandEnergy[b], energy[b]) << "band " << b;
            EXPECT_EQ (analyser->bandStates[b].ic1eq, states[b].ic1eq) << "band " << b;
            EXPECT_EQ (analyser->bandStates[b].ic2eq, states[b].ic2eq) << "band " << b;
        }
    });
}
} // namespace display_analyser_test
