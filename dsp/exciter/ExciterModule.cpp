#include "ExciterModule.h"

#include "dsp/FastMath.h"
#include "dsp/SnapGlide.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double twoPiTimesDcCornerHz = 50.26548245743669; // 2π·8 Hz
constexpr double driveRangeDecades = 1.5;                   // drive 1 means 10^1.5, 30 dB
constexpr double harmonicWeightBase = 0.5;                  // weight = drive + 0.5
constexpr double matchTimeConstantSeconds = 0.01;           // per stage of the level match's averages
// Drive, harmonics weight and mix glide with this time constant; within snapDistance they arrive.
constexpr double settingsGlideSeconds = 0.02;
constexpr double snapDistance = 1.0e-5;
} // namespace

namespace
{
// Math for exciterCurveOf: LibraryMath is the exact form, InlineMath the one the audio runs,
// within 1e-15 of it (see FastMath.h). Both channels of a DoublePair take the scalar form per lane.
struct LibraryMath
{
    static double tanh (double v) noexcept { return std::tanh (v); }
    static double cbrt (double v) noexcept { return std::cbrt (v); }
    static inline const double tubeOffset = std::tanh (exciterTubeBias);
};

struct InlineMath
{
    static double tanh (double v) noexcept { return fastmath::fastTanh (v); }
    static double cbrt (double v) noexcept { return fastmath::fastCbrt (v); }
    static DoublePair tanh (DoublePair v) noexcept { return eachLane (v, [] (double x) { return fastmath::fastTanh (x); }); }
    static DoublePair cbrt (DoublePair v) noexcept { return eachLane (v, [] (double x) { return fastmath::fastCbrt (x); }); }
    static inline const double tubeOffset = fastmath::fastTanh (exciterTubeBias);
};
} // namespace

double exciterCurve (int mode, double x) noexcept
{
    return exciterCurveOf<LibraryMath> (std::clamp (mode, 0, 3), x);
}

double exciterCurveInline (int mode, double x) noexcept
{
    return exciterCurveOf<InlineMath> (std::clamp (mode, 0, 3), x);
}

void matchExciterBand (const ExciterHarmonicsBlock& block, int b, const double* saturated, DoublePair* harmonicsOf) noexcept
{
    ExciterLevelMatch& lm = block.match[b];
    DoublePair cleanPower[2] = { DoublePair::load (lm.cleanPower[0]), DoublePair::load (lm.cleanPower[1]) };
    DoublePair crossPower[2] = { DoublePair::load (lm.crossPower[0]), DoublePair::load (lm.crossPower[1]) };
    for (int t = 0; t < block.count; ++t)
        harmonicsOf[t] = levelMatchedHarmonics (block.split[b][t], DoublePair::load (saturated + 2 * t), cleanPower, crossPower,
                                                block.matchCoef, block.weight[b]);
    for (int stage = 0; stage < 2; ++stage)
    {
        cleanPower[stage].store (lm.cleanPower[stage]);
        crossPower[stage].store (lm.crossPower[stage]);
    }
}

void sumExciterHarmonics (const ExciterHarmonicsBlock& block, int driven, const DoublePair harmonicsOf[][Crossover::runBlockSize]) noexcept
{
    for (int t = 0; t < block.count; ++t)
    {
        DoublePair harmonics = DoublePair::both (0.0);
        for (int d = 0; d < driven; ++d)
            harmonics += harmonicsOf[d][t];
        block.harmonics[t] = harmonics;
    }
}

void addExciterHarmonics (const ExciterHarmonicsBlock& block) noexcept
{
    DoublePair harmonicsOf[ExciterHarmonicsBlock::maxBands][Crossover::runBlockSize];
    int driven = 0;
    for (int b = 0; b < block.bandCount; ++b)
    {
        if (block.weight[b] == 0.0)
            continue;
        const double g = block.inputGain[b];
        double saturated[2 * Crossover::runBlockSize];
        for (int t = 0; t < block.count; ++t)
            (exciterCurveOf<InlineMath> (block.curveMode[b], block.split[b][t] * g) / g).store (saturated + 2 * t);
        matchExciterBand (block, b, saturated, harmonicsOf[driven++]);
    }
    sumExciterHarmonics (block, driven, harmonicsOf);
}

ExciterModule::ExciterModule()
    // One 2× half-band stage (transition widths 0.05 and 0.06, stop bands −90 and −75 dB) delayed
    // to whole samples, so the delay can be reported to the host and matched when the exciter is off.
    : oversampling (0.05f, -90.0f, 0.06f, -75.0f, maxSamplesPerPass)
{
    // The oversampler clears its tiny states on a grid of the stream rather than after each call,
    // so the output does not depend on how the stream is cut into calls.
    oversampling.snapGrid = maxSamplesPerPass;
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
    driveGlidePhase = 0;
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
    // the dry sum in band order, the DC blocker and the mix. The runs end at every glide step of
    // the drive, which comes at the step's first sample.
    const double stepShare = 1.0 - std::exp (-(double) driveGlideStep * settingsGlidePerSample);
    int segmentStart = 0;
    const auto input = [upLeft, upRight, &segmentStart] (int n)
    { return DoublePair::of (upLeft[segmentStart + n], upRight[segmentStart + n]); };
    const auto runBlock = [&] (int start, int m, const DoublePair* const split[maxBands])
    {
        start += segmentStart;
        // Per band: the gain into the curve and the weight of the harmonics, 0 for undriven bands.
        double inputGain[maxBands], weight[maxBands];
        for (int b = 0; b < bands; ++b)
        {
            if (driveGlidePhase == 0)
            {
                glideTowards (driveNow[b], (double) drive[b], stepShare, snapDistance);
                glideTowards (weightNow[b], harmonicWeight (drive[b]), stepShare, snapDistance);
            }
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
            glideTowards (mixNow, (double) mix, sampleShare, snapDistance);
            const DoublePair out = dry + mixNow * y;
            upLeft[start + t] = (float) out.first();
            upRight[start + t] = (float) out.second();
        }
        driveGlidePhase = (driveGlidePhase + m) % driveGlideStep;
    };
    while (segmentStart < upCount)
    {
        const int n = std::min (driveGlideStep - driveGlidePhase, upCount - segmentStart);
        crossover.splitStereoBlocks (n, input, runBlock);
        segmentStart += n;
    }
    dcInput.store (dcPreviousInput);
    dcOutput.store (dcPreviousOutput);

    oversampling.down (left, right, count);
}
