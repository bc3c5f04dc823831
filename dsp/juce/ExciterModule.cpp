#include "ExciterModule.h"

#include "dsp/FastMath.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double tubeBias = 0.25;
constexpr double twoPiTimesDcCornerHz = 50.26548245743669; // 2π·8 Hz
constexpr double driveRangeDecades = 1.5;                   // drive 1 means 10^1.5, 30 dB
constexpr double harmonicWeightBase = 0.5;                  // weight = drive + 0.5
constexpr double matchTimeConstantSeconds = 0.01;           // per stage of the level match's averages
// Drive, harmonics weight and mix glide with this time constant; within snapDistance they arrive.
constexpr double settingsGlideSeconds = 0.02;
constexpr double snapDistance = 1.0e-5;

// Moves now by share of the way to wanted; arrives exactly once close.
void glideTowards (double& now, double wanted, double share) noexcept
{
    now += share * (wanted - now);
    if (std::fabs (wanted - now) < snapDistance)
        now = wanted;
}
} // namespace

namespace
{
// The curves for one value (double) or both channels at once (DoublePair), the same arithmetic
// per lane; mode must already lie in 0 … 3.
//
// Math supplies tanh and cbrt and the tube curve's offset (its tanh of the bias, so curve(0) is 0
// exactly in either form): LibraryMath is the exact form, InlineMath the one the audio runs,
// within 1e-15 of it (see FastMath.h).
struct LibraryMath
{
    static double tanh (double v) noexcept { return std::tanh (v); }
    static double cbrt (double v) noexcept { return std::cbrt (v); }
    static inline const double tubeOffset = std::tanh (tubeBias);
};

struct InlineMath
{
    static double tanh (double v) noexcept { return fastmath::fastTanh (v); }
    static double cbrt (double v) noexcept { return fastmath::fastCbrt (v); }
    static inline const double tubeOffset = fastmath::fastTanh (tubeBias);
};

template <typename Math, typename T>
T curve (int mode, T x) noexcept
{
    using std::sqrt;
    switch (mode)
    {
        case 0: return eachLane (x, [] (double v) { return Math::tanh (v + tubeBias) - Math::tubeOffset; });
        case 1: return x / sqrt (1.0 + x * x);
        case 2: return eachLane (x, [] (double v) { return Math::tanh (v); });
        default:
        {
            // (1 + |x|^6)^(1/6) as a square root of a cube root: the same value, far cheaper than pow.
            const T x2 = x * x;
            return x / sqrt (eachLane (1.0 + x2 * x2 * x2, [] (double v) { return Math::cbrt (v); }));
        }
    }
}
} // namespace

double exciterCurve (int mode, double x) noexcept
{
    return curve<LibraryMath> (std::clamp (mode, 0, 3), x);
}

double exciterCurveInline (int mode, double x) noexcept
{
    return curve<InlineMath> (std::clamp (mode, 0, 3), x);
}

void addExciterHarmonics (const ExciterHarmonicsBlock& block) noexcept
{
    // A saturating curve also changes the level of the band's own signal. So that only harmonics
    // are added, the saturated band is scaled by k = <b·b>/<b·s> before the clean band b is taken
    // away: the part of s that moves with b then equals b, and for a steady tone the difference
    // holds no fundamental. The averages are smoothed over two 10 ms stages, which keeps their
    // ripple at twice a bass tone's frequency far below the harmonics.
    const DoublePair averageCoef = DoublePair::both (block.matchCoef), averageInput = DoublePair::both (1.0 - block.matchCoef);
    const DoublePair floor = DoublePair::both (ExciterHarmonicsBlock::matchFloor);
    const int m = block.count;
    DoublePair harmonicsOf[ExciterHarmonicsBlock::maxBands][Crossover::runBlockSize];
    for (int b = 0; b < block.bandCount; ++b)
    {
        if (block.weight[b] == 0.0)
            continue;
        const double g = block.inputGain[b];
        const DoublePair* const split = block.split[b];
        ExciterLevelMatch& lm = block.match[b];
        DoublePair cleanPower[2] = { DoublePair::load (lm.cleanPower[0]), DoublePair::load (lm.cleanPower[1]) };
        DoublePair crossPower[2] = { DoublePair::load (lm.crossPower[0]), DoublePair::load (lm.crossPower[1]) };
        for (int t = 0; t < m; ++t)
        {
            const DoublePair clean = split[t];
            const DoublePair saturated = curve<InlineMath> (block.curveMode[b], clean * g) / g;
            cleanPower[0] = averageCoef * cleanPower[0] + averageInput * (clean * clean);
            crossPower[0] = averageCoef * crossPower[0] + averageInput * (clean * saturated);
            cleanPower[1] = averageCoef * cleanPower[1] + averageInput * cleanPower[0];
            crossPower[1] = averageCoef * crossPower[1] + averageInput * crossPower[0];
            const DoublePair levelMatch = (cleanPower[1] + floor) / (crossPower[1] + floor);
            harmonicsOf[b][t] = (saturated * levelMatch - clean) * block.weight[b];
        }
        for (int stage = 0; stage < 2; ++stage)
        {
            cleanPower[stage].store (lm.cleanPower[stage]);
            crossPower[stage].store (lm.crossPower[stage]);
        }
    }

    for (int t = 0; t < m; ++t)
    {
        DoublePair harmonics = DoublePair::both (0.0);
        for (int b = 0; b < block.bandCount; ++b)
            if (block.weight[b] != 0.0)
                harmonics += harmonicsOf[b][t];
        block.harmonics[t] = harmonics;
    }
}

ExciterModule::ExciterModule()
    // One 2× half-band stage (transition widths 0.05 and 0.06, stop bands −90 and −75 dB) delayed
    // to whole samples, so the delay can be reported to the host and matched when the exciter is off.
    : oversampling (0.05f, -90.0f, 0.06f, -75.0f, maxSamplesPerPass)
{
}

int ExciterModule::latencySamples() const noexcept
{
    return (int) std::lround (oversampling.latencySamples());
}

void ExciterModule::prepare (double sampleRate)
{
    crossover.sampleRate = 2.0 * sampleRate;
    crossover.primed = false;
    dcBlockCoef = 1.0 - twoPiTimesDcCornerHz / (2.0 * sampleRate);
    matchCoef = std::exp (-1.0 / (matchTimeConstantSeconds * 2.0 * sampleRate));
    settingsGlidePerSample = 1.0 / (settingsGlideSeconds * 2.0 * sampleRate);
    prepared = true;
    reset();
}

void ExciterModule::reset() noexcept
{
    oversampling.reset();
    crossover.reset();
    for (int c = 0; c < 2; ++c)
    {
        dcPreviousInput[c] = 0.0;
        dcPreviousOutput[c] = 0.0;
    }
    for (auto& band : match)
        band = {};
    settingsFresh = true;
}

double ExciterModule::harmonicWeight (float bandDrive) noexcept
{
    return bandDrive > 0.0f ? bandDrive + harmonicWeightBase : 0.0;
}

void ExciterModule::setParameters (int bandCount, const float splitsHz[Crossover::maxSplits], const float drivePercent[maxBands],
                                   const int modes[maxBands], float mixPercent) noexcept
{
    crossover.setSplits (bandCount, splitsHz);
    for (int b = 0; b < maxBands; ++b)
    {
        drive[b] = std::clamp (drivePercent[b] * 0.01f, 0.0f, 1.0f);
        mode[b] = std::clamp (modes[b], 0, 3);
    }
    mix = std::clamp (mixPercent * 0.01f, 0.0f, 1.0f);

    if (settingsFresh)
    {
        std::copy (std::begin (drive), std::end (drive), std::begin (driveNow));
        for (int b = 0; b < maxBands; ++b)
            weightNow[b] = harmonicWeight (drive[b]);
        mixNow = mix;
        settingsFresh = false;
    }
}

void ExciterModule::process (float* left, float* right, int count) noexcept
{
    if (! prepared)
        return;

    for (int offset = 0; offset < count; offset += maxSamplesPerPass)
        processPass (left + offset, right + offset, std::min (maxSamplesPerPass, count - offset));
}

void ExciterModule::processPass (float* left, float* right, int count) noexcept
{
    oversampling.up (left, right, count);
    float* upLeft = oversampling.upLeft();
    float* upRight = oversampling.upRight();
    const int upCount = 2 * count;
    const int bands = crossover.bandCount;

    int curveMode[maxBands];
    for (int b = 0; b < bands; ++b)
        curveMode[b] = std::clamp (mode[b], 0, 3);

    const DoublePair dcCoef = DoublePair::both (dcBlockCoef);
    const double sampleShare = 1.0 - std::exp (-settingsGlidePerSample);
    DoublePair dcInput = DoublePair::load (dcPreviousInput), dcOutput = DoublePair::load (dcPreviousOutput);
    // Per block of the crossover run: the driven bands' harmonics over the whole block first (the
    // bands are independent, and a run of one curve overlaps in the processor), then per sample
    // the dry sum in band order, the DC blocker and the mix.
    const auto input = [upLeft, upRight] (int n) { return DoublePair::of (upLeft[n], upRight[n]); };
    crossover.splitStereoBlocks (upCount, input, [&] (int start, int m, const DoublePair* const split[maxBands])
    {
        // Per band: the gain into the curve and the weight of the harmonics, 0 for undriven bands;
        // drive and weight glide once per block.
        double inputGain[maxBands], weight[maxBands];
        const double blockShare = 1.0 - std::exp (-(double) m * settingsGlidePerSample);
        for (int b = 0; b < bands; ++b)
        {
            glideTowards (driveNow[b], (double) drive[b], blockShare);
            glideTowards (weightNow[b], harmonicWeight (drive[b]), blockShare);
            inputGain[b] = std::pow (10.0, driveRangeDecades * driveNow[b]);
            weight[b] = weightNow[b];
            if (weight[b] == 0.0)
                match[b] = {}; // an undriven band starts its match afresh when driven again
        }

        DoublePair harmonics[Crossover::runBlockSize];
        const ExciterHarmonicsBlock work { split, bands, m, inputGain, weight, curveMode, match, matchCoef, harmonics };
        if (wideHarmonics)
            addExciterHarmonicsWide (work);
        else
            addExciterHarmonics (work);

        for (int t = 0; t < m; ++t)
        {
            DoublePair dry = DoublePair::both (0.0);
            for (int b = 0; b < bands; ++b)
                dry += split[b][t];

            const DoublePair y = dcCoef * dcOutput + (harmonics[t] - dcInput);
            dcInput = harmonics[t];
            dcOutput = y;
            glideTowards (mixNow, (double) mix, sampleShare);
            const DoublePair out = dry + mixNow * y;
            upLeft[start + t] = (float) out.first();
            upRight[start + t] = (float) out.second();
        }
    });
    dcInput.store (dcPreviousInput);
    dcOutput.store (dcPreviousOutput);

    oversampling.down (left, right, count);
}
