/*
 * Checks the filter sections that designBand builds for each band type, mostly in the frequency
 * domain. cascade.response is compared with closed-form analog prototypes, evaluated at the
 * bilinear-prewarped frequency ratio. Butterworth magnitudes are checked for the cut slopes.
 * processSample is driven with a steady sine and its settled output is compared with the predicted
 * gain and phase. Further tests pin section counts and layouts, parameter clamping, pass-through
 * for unknown types, and holding the response above the top frequency. They also check
 * bandMagnitudeDb floors, the bandpass energy correction against a closed-form integral,
 * linearToDbFloored, and the third-octave centre grid.
 */
#include "dsp/BandCurve.h"
#include "dsp/FilterCore.h"

#include "BandSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <limits>
#include <vector>

namespace filter_core_test
{
namespace
{
using Complex = std::complex<double>;
constexpr double pi = 3.14159265358979323846;

// This is the bilinear frequency warp tan(πf/fs). The ratio of two such values is the analog Ω
// normalised to the design frequency, so f = fc maps to Ω = 1 exactly, whatever the rate.
double prewarped (double f, double fs) { return std::tan (pi * f / fs); }

// This is the amplitude form of dB: a magnitude of 0.5 gives about −6.02.
double dbOf (double linear) { return 20.0 * std::log10 (linear); }

// Analog prototypes in s = jΩ, Ω normalised to the design frequency by the bilinear prewarp.
using Prototype = std::function<Complex (Complex s, double a, double q)>;

// a is the square root of the linear gain. At s = j the bell's numerator and denominator differ
// only in the s terms, giving a·a; for +12 dB that is about 3.98.
const Prototype analogBell = [] (Complex s, double a, double q)
{ return (s * s + s * (a / q) + 1.0) / (s * s + s / (a * q) + 1.0); };

// Here H(0) = a·a/1 = a², the full shelf gain, and H(∞) = a·a/a = 1.
const Prototype analogLowShelf = [] (Complex s, double a, double q)
{ return a * (s * s + (std::sqrt (a) / q) * s + a) / (a * s * s + (std::sqrt (a) / q) * s + 1.0); };

// This is the mirror of the low shelf: H(0) = 1 and H(∞) = a².
const Prototype analogHighShelf = [] (Complex s, double a, double q)
{ return a * (a * s * s + (std::sqrt (a) / q) * s + 1.0) / (s * s + (std::sqrt (a) / q) * s + a); };

// The numerator vanishes at s = j, so the notch has an exact zero at its centre.
const Prototype analogNotch = [] (Complex s, double, double q)
{ return (s * s + 1.0) / (s * s + s / q + 1.0); };

// At s = j this gives (j/q)/(j/q) = 1, unity gain at the centre for any q.
const Prototype analogBandpass = [] (Complex s, double, double q)
{ return (s / q) / (s * s + s / q + 1.0); };
} // namespace

TEST (FilterCore, CutFiltersFollowTheBilinearButterworthMagnitude)
{
    // Slope index i selects order orders[i], so indices 0 to 5 give 6, 12, 18, 24, 36 and 48 dB
    // per octave.
    const int orders[] = { 1, 2, 3, 4, 6, 8 };
    for (double fs : { 44100.0, 48000.0, 96000.0 })
        for (double fc : { 30.0, 1000.0, 12000.0 })
            for (int slopeIndex = 0; slopeIndex < 6; ++slopeIndex)
                for (int type : { eqLowCut, eqHighCut })
                {
                    // Q is pinned to 1/√2 here, because only at that Q does every cut slope reduce
                    // to a pure Butterworth response.
                    const FilterCascade cascade = designBand (activeBand (type, (float) fc, 0.70710678f, slopeIndex), 0.0f, fs);
                    const int n = orders[slopeIndex];
                    for (double f = 10.0; f < 0.49 * fs; f *= 1.37)
                    {
                        // At f = fc the ratio is 1, so x = 1 and the expected level is
                        // −10·log10(2) ≈ −3.01 dB for every order.
                        const double ratio = prewarped (f, fs) / prewarped (fc, fs);
                        // For a high cut (low-pass) the attenuation grows with f/fc; for a low cut
                        // it grows with fc/f, so the ratio is inverted.
                        const double x = type == eqHighCut ? ratio : 1.0 / ratio;
                        // This is the Butterworth power response 1/(1 + x^(2n)) in dB. At one
                        // octave past the cut-off with n = 4, x ≈ 2 gives about −24.1 dB.
                        const double expectedDb = -10.0 * std::log10 (1.0 + std::pow (x, 2.0 * n));
                        const double actualDb = dbOf (std::abs (cascade.response (f, fs)));
                        // The tolerance grows with depth, so a −120 dB point may differ by up to
                        // 2.2e-4 dB.
                        ASSERT_NEAR (actualDb, expectedDb, 1e-4 + 1e-6 * std::abs (expectedDb))
                            << "fs " << fs << " fc " << fc << " order " << n << " type " << type << " f " << f;
                    }
                }
}

TEST (FilterCore, SecondOrderCutTakesTheBandQ)
{
    const double fs = 48000.0, fc = 500.0;
    for (float q : { 0.3f, 0.70710678f, 2.5f, 10.0f })
        for (int type : { eqLowCut, eqHighCut })
        {
            // Slope index 1 is a single second-order section, which takes the band's own Q rather
            // than a table value.
            const FilterCascade cascade = designBand (activeBand (type, (float) fc, q, 1), 0.0f, fs);
            ASSERT_EQ (cascade.stageCount, 1);
            // The section stores k = 1/Q, its damping term, so Q 2.5 gives k = 0.4.
            EXPECT_NEAR (cascade.stages[0].k, 1.0 / q, 1e-6);
            for (double f : { 50.0, 400.0, 500.0, 700.0, 5000.0 })
            {
                const Complex s (0.0, prewarped (f, fs) / prewarped (fc, fs));
                const Complex denominator = s * s + s / (double) q + 1.0;
                // A high cut is the low-pass 1/D and a low cut is the high-pass s²/D, over the
                // same denominator.
                const Complex expected = type == eqHighCut ? 1.0 / denominator : s * s / denominator;
                EXPECT_LT (std::abs (cascade.response (f, fs) - expected), 1e-9 * std::abs (expected) + 1e-12);
            }
        }
}

TEST (FilterCore, BellShelvesNotchAndBandpassMatchTheirAnalogPrototypes)
{
    struct Case
    {
        int type;
        const Prototype* prototype;
    };
    const Case cases[] = { { eqBell, &analogBell }, { eqLowShelf, &analogLowShelf }, { eqHighShelf, &analogHighShelf },
                           { eqNotch, &analogNotch }, { eqBandpass, &analogBandpass } };

    for (double fs : { 44100.0, 96000.0 })
        for (const Case& c : cases)
            for (double fc : { 40.0, 1000.0, 15000.0 })
                for (float q : { 0.3f, 0.707f, 2.0f, 8.0f })
                    for (float gainDb : { -15.0f, -3.0f, 0.0f, 6.0f, 12.0f })
                    {
                        const FilterCascade cascade = designBand (activeBand (c.type, (float) fc, q), gainDb, fs);
                        ASSERT_EQ (cascade.stageCount, 1);
                        // Dividing by 40 rather than 20 gives a = √(linear gain), the form the
                        // prototypes above expect.
                        const double a = std::pow (10.0, gainDb / 40.0);
                        for (double f = 5.0; f < 0.49 * fs; f *= 1.29)
                        {
                            const Complex s (0.0, prewarped (f, fs) / prewarped (fc, fs));
                            const Complex expected = (*c.prototype) (s, a, q);
                            const Complex actual = cascade.response (f, fs);
                            // The bound mixes absolute and relative error: near a notch zero it is
                            // 1e-9 absolute, and at a +12 dB peak it is about 5e-9.
                            ASSERT_LT (std::abs (actual - expected), 1e-9 * (1.0 + std::abs (expected)))
                                << "type " << c.type << " fc " << fc << " q " << q << " gain " << gainDb << " f " << f;
                        }
                    }
}

TEST (FilterCore, SteadySineThroughCascadeHasThePredictedMagnitudeAndPhase)
{
    const double fs = 48000.0;
    struct Case
    {
        EqBandSettings settings;
        float gainDb;
        double toneHz;
    };
    const Case cases[] = {
        { activeBand (eqBell, 1000.0f, 1.5f), 9.0f, 1200.0 },
        { activeBand (eqLowShelf, 200.0f, 0.707f), -6.0f, 150.0 },
        { activeBand (eqHighShelf, 6000.0f, 1.0f), 4.0f, 9000.0 },
        { activeBand (eqLowCut, 80.0f, 0.9f, 2), 0.0f, 100.0 },      // 18 dB/Okt: one-pole + section
        { activeBand (eqHighCut, 3000.0f, 0.707f, 5), 0.0f, 3500.0 }, // 48 dB/Okt: four sections
        { activeBand (eqLowCut, 300.0f, 0.707f, 0), 0.0f, 250.0 },    // 6 dB/Okt one-pole high-pass
        { activeBand (eqNotch, 2000.0f, 2.0f), 0.0f, 2100.0 },
        { activeBand (eqBandpass, 500.0f, 4.0f), 0.0f, 530.0 },
    };

    for (const Case& c : cases)
    {
        const FilterCascade cascade = designBand (c.settings, c.gainDb, fs);
        const Complex h = cascade.response (c.toneHz, fs);
        // states holds each section's memory, and processSample updates it in place, so it must
        // outlive the whole sample loop.
        FilterState states[FilterCascade::maxStages];
        const double w = 2.0 * pi * c.toneHz / fs;
        // 96000 samples are two seconds at 48 kHz. Only the final 2000 are compared, after the
        // start-up transient has decayed below the 1e-7 tolerance.
        const int total = 96000;
        double worst = 0.0;
        for (int n = 0; n < total; ++n)
        {
            const double y = FilterCascade::processSample (cascade, states, std::sin (w * n));
            if (n >= total - 2000)
                worst = std::max (worst, std::abs (y - std::abs (h) * std::sin (w * n + std::arg (h))));
        }
        EXPECT_LT (worst, 1e-7) << "type " << c.settings.type << " slope " << c.settings.slopeIndex;
    }
}

TEST (FilterCore, DesignsTheSectionsOfEachTypeAndSlope)
{
    const double fs = 48000.0;
    for (int type : { eqBell, eqLowShelf, eqHighShelf, eqNotch, eqBandpass })
    {
        const FilterCascade cascade = designBand (activeBand (type, 1000.0f, 1.0f), 3.0f, fs);
        EXPECT_EQ (cascade.stageCount, 1) << type;
        EXPECT_FALSE (cascade.stages[0].onePole);
    }

    // The counts match the orders 1, 2, 3, 4, 6 and 8. Odd orders add one one-pole stage to their
    // second-order sections, so order 3 needs 2 stages and order 8 needs 4.
    const int expectedSections[] = { 1, 1, 2, 2, 3, 4 };
    for (int type : { eqLowCut, eqHighCut })
        for (int slopeIndex = 0; slopeIndex < 6; ++slopeIndex)
        {
            const FilterCascade cascade = designBand (activeBand (type, 1000.0f, 0.707f, slopeIndex), 0.0f, fs);
            EXPECT_EQ (cascade.stageCount, expectedSections[slopeIndex]);
            // Only the odd orders, slope indices 0 and 2, have a one-pole stage, and it comes
            // first.
            const bool onePoleFirst = slopeIndex == 0 || slopeIndex == 2;
            EXPECT_EQ (cascade.stages[0].onePole, onePoleFirst);
            if (onePoleFirst)
            {
                // A low cut's one-pole stage is a high-pass, and a high cut's is a low-pass.
                EXPECT_EQ (cascade.stages[0].highPass, type == eqLowCut);
            }
            for (int i = 1; i < cascade.stageCount; ++i)
                EXPECT_FALSE (cascade.stages[i].onePole);
        }

    // Out-of-range slope indices use the nearest table entry.
    EXPECT_EQ (designBand (activeBand (eqLowCut, 1000.0f, 0.707f, -3), 0.0f, fs).stageCount, 1);
    // Index 9 is held at 5, the 48 dB/Okt entry with four sections; index −3 above is held at 0, a
    // single one-pole stage.
    EXPECT_EQ (designBand (activeBand (eqLowCut, 1000.0f, 0.707f, 9), 0.0f, fs).stageCount, 4);

    // 24 dB/Okt at the Butterworth Q keeps the table's section Q values.
    const FilterCascade cut24 = designBand (activeBand (eqLowCut, 1000.0f, 0.70710678f, 3), 0.0f, fs);
    // These are the two pole Qs of a fourth-order Butterworth response, read back as 1/k.
    EXPECT_NEAR (1.0 / cut24.stages[0].k, 0.5411961, 1e-9);
    EXPECT_NEAR (1.0 / cut24.stages[1].k, 1.30656296, 1e-7);
}

TEST (FilterCore, ClampsFrequencyAndQ)
{
    const double fs = 48000.0;
    // g is the prewarped cut-off. 5 Hz is raised to the 10 Hz floor, and 30 kHz is lowered to
    // 0.49·48000 = 23520 Hz.
    EXPECT_DOUBLE_EQ (designBand (activeBand (eqBandpass, 5.0f, 1.0f), 0.0f, fs).stages[0].g, prewarped (10.0, fs));
    EXPECT_DOUBLE_EQ (designBand (activeBand (eqBandpass, 30000.0f, 1.0f), 0.0f, fs).stages[0].g, prewarped (23520.0, fs));
    // Q is held within [0.025, 40], so Q 0 gives k = 40 and Q 100 gives k = 0.025.
    EXPECT_DOUBLE_EQ (designBand (activeBand (eqBandpass, 1000.0f, 0.0f), 0.0f, fs).stages[0].k, 1.0 / 0.025);
    EXPECT_DOUBLE_EQ (designBand (activeBand (eqBandpass, 1000.0f, 100.0f), 0.0f, fs).stages[0].k, 1.0 / 40.0);
    // At a rate so low that 0.49·fs lies under 10 Hz, the upper bound wins.
    EXPECT_DOUBLE_EQ (designBand (activeBand (eqBandpass, 1000.0f, 1.0f), 0.0f, 16.0).stages[0].g, prewarped (7.84, 16.0));
}

TEST (FilterCore, EmptyCascadeAndUnknownTypesPassTheSignal)
{
    const double fs = 48000.0;
    // These types lie outside the known set and give an empty cascade.
    for (int type : { -1, 7, 100 })
    {
        const FilterCascade cascade = designBand (activeBand (type, 1000.0f, 1.0f), 6.0f, fs);
        EXPECT_EQ (cascade.stageCount, 0);
        for (double f : { 0.0, 1000.0, 30000.0 })
            EXPECT_EQ (cascade.response (f, fs), Complex (1.0, 0.0));
        FilterState states[FilterCascade::maxStages];
        for (double x : { 0.25, -1.0, 3.5 })
            EXPECT_EQ (FilterCascade::processSample (cascade, states, x), x);
    }
}

TEST (FilterCore, ResponseOnlyEvaluatesTheSectionsInUse)
{
    // The unused sections have no cut-off; dividing by it would make the whole response NaN.
    const double fs = 44100.0;
    for (int type = eqBell; type <= eqBandpass; ++type)
        for (int slopeIndex : { 0, 1, 3 })
        {
            const FilterCascade cascade = designBand (activeBand (type, 800.0f, 1.2f, slopeIndex), 4.0f, fs);
            // This assertion guarantees at least one section is unused, so the finiteness check
            // really covers skipping those sections.
            ASSERT_LT (cascade.stageCount, FilterCascade::maxStages);
            for (double f : { 0.0, 20.0, 800.0, 22000.0 })
            {
                const Complex h = cascade.response (f, fs);
                EXPECT_TRUE (std::isfinite (h.real()) && std::isfinite (h.imag())) << type << " " << f;
            }
        }

    // A section without a cut-off on its own responds as its direct path.
    const FilterStage passThrough;
    // A default FilterStage has no cut-off, yet responds as exactly 1 at any normalised frequency.
    EXPECT_EQ (passThrough.responseAt (0.0), Complex (1.0, 0.0));
    EXPECT_EQ (passThrough.responseAt (0.3), Complex (1.0, 0.0));
    EXPECT_TRUE (std::isfinite (passThrough.bandEnergyCorrectionDb (1000.0, 1.0 / 3.0, 48000.0)));
}

TEST (FilterCore, ResponseAboveTheTopFrequencyIsHeldThere)
{
    const double fs = 48000.0;
    const FilterCascade cascade = designBand (activeBand (eqHighShelf, 8000.0f, 0.7f), 5.0f, fs);
    // 0.4999·fs acts as the top frequency. Every frequency above it, up to 1 MHz, must return this
    // exact value rather than wrapping past Nyquist.
    const Complex atTop = cascade.response (0.4999 * fs, fs);
    for (double f : { 0.4999 * fs + 1.0, 0.5 * fs, 40000.0, 1e6 })
        EXPECT_EQ (cascade.response (f, fs), atTop);
}

TEST (FilterCore, BandMagnitudeOfKnownShapes)
{
    const double fs = 48000.0;
    // A 0 dB bell is unity everywhere.
    for (double f : { 0.0, 50.0, 1000.0, 20000.0 })
        EXPECT_NEAR (bandMagnitudeDb (activeBand (eqBell, 1000.0f, 3.0f), 0.0f, f, fs), 0.0f, 1e-9f);
    // A +6 dB low shelf: +6 at DC, 0 near Nyquist.
    EXPECT_NEAR (bandMagnitudeDb (activeBand (eqLowShelf, 200.0f, 0.707f), 6.0f, 0.0, fs), 6.0f, 1e-5f);
    // 23900 Hz lies just under the 24 kHz Nyquist, where the shelf has returned to about 0 dB.
    EXPECT_NEAR (bandMagnitudeDb (activeBand (eqLowShelf, 200.0f, 0.707f), 6.0f, 23900.0, fs), 0.0f, 0.01f);
    // A notch at its centre is an exact zero: floored at −180 dB.
    EXPECT_FLOAT_EQ (bandMagnitudeDb (activeBand (eqNotch, 1000.0f, 2.0f), 0.0f, 1000.0, fs), -180.0f);
    // A 48 dB/Okt high cut at 100 Hz is far below −180 dB at 20 kHz, so only the floor is checked.
    EXPECT_GE (bandMagnitudeDb (activeBand (eqHighCut, 100.0f, 0.707f, 5), 0.0f, 20000.0, fs), -180.0f);
}

TEST (FilterCore, BandEnergyCorrectionOfABandpassEqualsItsClosedFormIntegral)
{
    // For (s/Q)/(s² + s/Q + 1), the integral of |H|² over ln Ω is ∫ du / (1 + (4Q² − 1)·u²) on [−1, 1].
    const auto energyOverLogFrequency = [] (double q)
    {
        // At q = 0.5, c is 0 and the integrand is 1, so the integral over [−1, 1] is 2. Larger q
        // uses atan and smaller q uses atanh. For q = 1, c = 3 and the integral is 2·(π/3)/√3 ≈
        // 1.209.
        const double c = 4.0 * q * q - 1.0;
        if (std::abs (c) < 1e-12)
            return 2.0;
        return c > 0.0 ? 2.0 * std::atan (std::sqrt (c)) / std::sqrt (c) : 2.0 * std::atanh (std::sqrt (-c)) / std::sqrt (-c);
    };

    // A high rate and a low centre keep the frequency warping of the digital section negligible.
    const double fs = 192000.0;
    for (double q : { 0.5, 1.0, 4.3184727 })
        for (double widthOctaves : { 1.0 / 3.0, 1.0 })
        {
            const FilterCascade cascade = designBand (activeBand (eqBandpass, 500.0f, (float) q), 0.0f, fs);
            // The band width in octaves becomes a span in ln frequency through ln 2. For q = 1 and
            // one octave, 1.209/0.693 ≈ 1.744, so the correction is about 2.42 dB. q passes
            // through float, matching the float Q the band is built from.
            const double expected = 10.0 * std::log10 (energyOverLogFrequency ((float) q) / (widthOctaves * std::log (2.0)));
            EXPECT_NEAR (cascade.stages[0].bandEnergyCorrectionDb (500.0, widthOctaves, fs), expected, 0.005)
                << "q " << q << " width " << widthOctaves;
        }
}

TEST (FilterCore, LinearToDbFloored)
{
    struct Case
    {
        float value, floorDb, expected;
    };
    // A value maps to 20·log10 of itself, held at the floor. So 1e-9 would be −180 and becomes
    // −120, and 0.001 would be −60 and becomes −40. Zero, negative values and NaN all return the
    // floor.
    const Case cases[] = {
        { 0.0f, -120.0f, -120.0f }, { -1.0f, -120.0f, -120.0f }, { 1e-9f, -120.0f, -120.0f },
        { 1.0f, -120.0f, 0.0f },    { 0.5f, -120.0f, -6.0206f }, { 10.0f, -60.0f, 20.0f },
        { 0.001f, -40.0f, -40.0f }, { std::numeric_limits<float>::quiet_NaN(), -90.0f, -90.0f },
    };
    for (const Case& c : cases)
        EXPECT_NEAR (linearToDbFloored (c.value, c.floorDb), c.expected, 1e-4f) << c.value;
}

TEST (BandCurve, CentresLieOnTheThirdOctaveGrid)
{
    struct Case
    {
        int band;
        double hz;
    };
    // Centres step by 2^(1/3) from 1000 Hz at band 17. Band 2 is 15 steps down, 1000/32 = 31.25
    // Hz, and band 30 is 13 steps up, about 20158.7 Hz.
    const Case cases[] = { { 0, 19.6850 }, { 2, 31.25 }, { 11, 250.0 }, { 17, 1000.0 }, { 23, 4000.0 }, { 29, 16000.0 }, { 30, 20158.7 } };
    for (const Case& c : cases)
        EXPECT_NEAR (bandCentreHz (c.band), c.hz, 1e-4 * c.hz) << c.band;
    // The grid's anchor band must land on 1000 Hz exactly, not just within the tolerance above.
    EXPECT_EQ (bandCentreHz (17), 1000.0);
    // The curve holds 31 values, one per grid band from 0 to 30.
    EXPECT_EQ (BandCurve {}.size(), 31u);
}
} // namespace filter_core_test
