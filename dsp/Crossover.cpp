#include "Crossover.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double pi = 3.14159265358979323846;

// Butterworth damping 1/Q with Q = 0.70710678: two cascaded sections make one Linkwitz-Riley
// 24 dB/oct half whose low and high parts add up to the all-pass below.
constexpr double butterworthK = 1.41421356474619;
constexpr double allPassBandMix = -2.82842712949238; // −2·k

constexpr float lowestSplitHz = 20.0f;
constexpr float belowFirstSplitHz = 15.0f;
constexpr float minimumSplitRatio = 1.12f;
constexpr float glideFraction = 0.25f; // of the remaining log distance per call

FilterStage makeSection (double g, double m0, double m1, double m2) noexcept
{
    FilterCascade cascade;
    cascade.addSvfStage (g, butterworthK, m0, m1, m2);
    return cascade.stages[0];
}
} // namespace

void Crossover::reset() noexcept
{
    for (auto& s : states)
        s = SplitState {};
}

void Crossover::setSplits (int newBandCount, const float splits[maxSplits]) noexcept
{
    bandCount = std::clamp (newBandCount, 1, maxBands);

    // The upper bound in single precision, as the split points themselves are.
    const float highestSplitHz = (float) (0.45 * sampleRate);
    float previous = belowFirstSplitHz;
    for (int i = 0; i < maxSplits; ++i)
    {
        // fmax/fmin rather than std::clamp so that a NaN request lands on the lower bound.
        float target = std::fmin (std::fmax (splits[i], lowestSplitHz), highestSplitHz);
        target = std::fmax (target, minimumSplitRatio * previous);
        previous = target;
        splitTargetHz[i] = target;
        if (! primed)
            splitHz[i] = target;
    }
    primed = true;

    for (int i = 0; i < maxSplits; ++i)
    {
        const float current = std::log (splitHz[i]);
        splitHz[i] = std::exp (current + glideFraction * (std::log (splitTargetHz[i]) - current));
    }

    for (int i = 0; i < maxSplits; ++i)
    {
        const double f = std::min (std::max ((double) splitHz[i], 5.0), 0.49 * sampleRate);
        const double g = std::tan (pi * f / sampleRate);
        stages[i] = makeSection (g, 0.0, 0.0, 1.0);                                  // low-pass
        stages[maxSplits + i] = makeSection (g, 1.0, -butterworthK, -1.0);           // high-pass
        stages[2 * maxSplits + i] = makeSection (g, 1.0, allPassBandMix, 0.0);       // all-pass
    }
}
