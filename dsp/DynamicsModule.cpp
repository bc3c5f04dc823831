#include "DynamicsModule.h"

#include "FastMathBlock.h"
#include "SnapGlide.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double detectorSeconds = 0.005;
constexpr double makeupGlideSeconds = 0.02;
// The mix glides like the exciter's: a one-pole glide of 20 ms that arrives within a hair.
constexpr double mixGlideSeconds = 0.02;
constexpr double mixSnapDistance = 1.0e-5;

float smoothingCoef (float milliseconds, double sampleRate) noexcept
{
    return (float) std::exp (-1.0 / (std::max ((double) milliseconds, 0.01) * 0.001 * sampleRate));
}
} // namespace

float compressorGainDb (float overDb, float ratio) noexcept
{
    const float slope = 1.0f / std::max (ratio, 1.0f) - 1.0f;
    if (overDb < -3.0f)
        return 0.0f;
    if (overDb <= 3.0f)
        return slope * (overDb + 3.0f) * (overDb + 3.0f) / 12.0f;
    return slope * overDb;
}

void DynamicsModule::prepare (double sampleRate) noexcept
{
    crossover.sampleRate = sampleRate;
    crossover.primed = false;
    crossover.reset();
    for (auto& band : bands)
    {
        band.sampleRate = sampleRate;
        band.envelope = 0.0;
        band.envelopeCoef = std::exp (-1.0 / (sampleRate * detectorSeconds));
        band.gainDb = 0.0f;
    }
    for (auto& makeup : makeupDb)
        makeup.prepare ((int) std::lround (makeupGlideSeconds * sampleRate));
    mixFresh = true;
}

void DynamicsModule::reset() noexcept
{
    crossover.reset();
    for (int b = 0; b < maxBands; ++b)
    {
        bands[b].envelope = 0.0;
        bands[b].gainDb = 0.0f;
        if (makeupDb[b].hasValue)
            makeupDb[b].jumpTo (makeupDb[b].target);
    }
    for (auto& reduction : gainReductionDb)
        reduction = 0.0f;
    mixFresh = true;
}

void DynamicsModule::setParameters (int bandCount, const float splits[Crossover::maxSplits],
                                    const DynamicsBandParams params[maxBands], float mixPercent) noexcept
{
    crossover.setSplits (bandCount, splits);
    for (int b = 0; b < maxBands; ++b)
    {
        auto& band = bands[b];
        band.thresholdDb = params[b].thresholdDb;
        band.ratio = params[b].ratio;
        band.attackMs = params[b].attackMs;
        band.releaseMs = params[b].releaseMs;
        band.makeupDb = params[b].makeupDb;
        band.attackCoef = smoothingCoef (band.attackMs, band.sampleRate);
        band.releaseCoef = smoothingCoef (band.releaseMs, band.sampleRate);
        makeupDb[b].setTarget (band.makeupDb);
    }
    mix = std::clamp (mixPercent * 0.01f, 0.0f, 1.0f);
    if (mixFresh)
        mixNow = mix;
    mixFresh = false;
}

void DynamicsModule::process (float* left, float* right, int count) noexcept
{
    const int n = crossover.bandCount;
    float blockMinimum[maxBands] = {};

    // Below this power a band lies more than 3.1 dB under its threshold, below the knee, where the
    // static gain is 0 whatever the exact level: the logarithm's value is not used there. The
    // 0.1 dB beyond the knee covers every rounding of the exact path by far.
    double belowKneePower[maxBands];
    for (int b = 0; b < n; ++b)
        belowKneePower[b] = std::pow (10.0, ((double) bands[b].thresholdDb - 3.1) * 0.1);

    // Per block of the crossover run: the bands' detectors and gains over the whole block first,
    // then the sum of the bands per sample in band order. The cheap recurrences (envelope, gain
    // smoothing) run sample by sample with the bands side by side, so each band's recursion
    // overlaps the others' instead of waiting on itself alone; the block's logarithms and powers
    // are taken in between all at once, several per instruction.
    const double mixShare = -std::expm1 (-1.0 / (mixGlideSeconds * bands[0].sampleRate));
    const auto input = [left, right] (int i) { return DoublePair::of (left[i], right[i]); };
    crossover.splitStereoBlocks (count, input, [&] (int start, int m, const DoublePair* const split[maxBands])
    {
        double level[maxBands][Crossover::runBlockSize];
        double gain[maxBands][Crossover::runBlockSize]; // the levels' logarithms, then the gains' exponents, then the gains
        for (int t = 0; t < m; ++t)
            for (int b = 0; b < n; ++b)
            {
                auto& band = bands[b];
                const double l = split[b][t].first(), r = split[b][t].second();

                // Both channels share one detector, so the stereo image does not shift.
                const double power = std::max (l * l, r * r);
                band.envelope = power + (band.envelope - power) * band.envelopeCoef;
                level[b][t] = std::max (band.envelope, 1e-12);
            }

        for (int b = 0; b < n; ++b)
            fastmath::log10Block (level[b], gain[b], m);

        for (int t = 0; t < m; ++t)
            for (int b = 0; b < n; ++b)
            {
                auto& band = bands[b];
                float target = 0.0f;
                if (! (level[b][t] < belowKneePower[b]))
                {
                    const float over = (float) (10.0 * gain[b][t]) - band.thresholdDb;
                    target = compressorGainDb (over, band.ratio);
                }

                const float c = target < band.gainDb ? band.attackCoef : band.releaseCoef;
                band.gainDb = target + (band.gainDb - target) * c;
                blockMinimum[b] = std::min (blockMinimum[b], band.gainDb);

                const float db = band.gainDb + makeupDb[b].next();
                gain[b][t] = db * 0.05;
            }

        for (int b = 0; b < n; ++b)
            fastmath::pow10Block (gain[b], gain[b], m);

        for (int t = 0; t < m; ++t)
        {
            DoublePair wet = DoublePair::both (0.0), dry = DoublePair::both (0.0);
            for (int b = 0; b < n; ++b)
            {
                wet += split[b][t] * gain[b][t];
                dry += split[b][t];
            }
            // A mix set once per chunk would step: it glides sample by sample.
            glideTowards (mixNow, (double) mix, mixShare, mixSnapDistance);
            const DoublePair out = dry + (wet - dry) * mixNow;
            left[start + t] = (float) out.first();
            right[start + t] = (float) out.second();
        }
    });

    for (int b = 0; b < maxBands; ++b)
        gainReductionDb[b] = b < n ? blockMinimum[b] : 0.0f;
}
