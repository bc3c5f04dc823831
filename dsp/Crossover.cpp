#include "Crossover.h"

#include "CrossoverWide.h"
#include "MathConstants.h"
#include "SameBits.h"

#include <algorithm>
#include <cmath>

namespace
{
using math_constants::pi;

// Butterworth damping 1/Q with Q = 0.70710678: two cascaded sections make one Linkwitz-Riley
// 24 dB/oct half whose low and high parts add up to the all-pass below.
constexpr double butterworthK = 1.41421356474619;
constexpr double allPassBandMix = -2.82842712949238; // −2·k

constexpr float lowestSplitHz = 20.0f;
constexpr float belowFirstSplitHz = 15.0f;
constexpr float minimumSplitRatio = 1.12f;
// Within a hair of their targets the split points take a quarter of the remaining log distance
// per setSplits call, as a settled crossover always has; further away they glide in time, block
// by block while splitting, with a time constant of 37 ms (a quarter per 512 samples at 48 kHz).
constexpr float splitSettlingShare = 0.25f;
constexpr float splitNearLogDistance = 1.0e-5f;
constexpr double splitGlideSeconds = 0.037;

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

void Crossover::clampSplits (const float requested[maxSplits], double sampleRate, float result[maxSplits]) noexcept
{
    // The upper bound in single precision, as the split points themselves are.
    const float highestSplitHz = (float) (0.45 * sampleRate);
    float previous = belowFirstSplitHz;
    for (int i = 0; i < maxSplits; ++i)
    {
        // fmax/fmin rather than std::clamp so that a NaN request lands on the lower bound.
        float target = std::fmin (std::fmax (requested[i], lowestSplitHz), highestSplitHz);
        target = std::fmax (target, minimumSplitRatio * previous);
        previous = target;
        result[i] = target;
    }
}

void Crossover::setSplits (int newBandCount, const float splits[maxSplits]) noexcept
{
    bandCount = std::clamp (newBandCount, 1, maxBands);

    clampSplits (splits, sampleRate, splitTargetHz);
    if (! primed)
        for (int i = 0; i < maxSplits; ++i)
            splitHz[i] = splitTargetHz[i];
    primed = true;

    const bool wasGliding = gliding;
    gliding = false;
    for (int i = 0; i < maxSplits; ++i)
        gliding = gliding || ! (std::abs (std::log (splitTargetHz[i]) - std::log (splitHz[i])) < splitNearLogDistance);
    if (gliding)
    {
        if (! wasGliding)
            samplesToGlide = 0; // the first step comes with the next sample
        return;                 // splitting moves the points on
    }

    for (int i = 0; i < maxSplits; ++i)
    {
        const float current = std::log (splitHz[i]);
        splitHz[i] = std::exp (current + splitSettlingShare * (std::log (splitTargetHz[i]) - current));
    }
    redesign();
}

void Crossover::glideOver (int n) noexcept
{
    // In double: a step of one sample's share would round to nothing in a float logarithm long
    // before the point arrives.
    const double share = -std::expm1 (-n / (splitGlideSeconds * sampleRate));
    gliding = false;
    for (int i = 0; i < maxSplits; ++i)
    {
        const double current = std::log ((double) splitHz[i]);
        const double distance = std::log ((double) splitTargetHz[i]) - current;
        if (std::abs (distance) < splitNearLogDistance)
            continue;
        const auto next = (float) std::exp (current + share * distance);
        // A step too small to move the point (short blocks at a high rate) lands on the target.
        splitHz[i] = next == splitHz[i] ? splitTargetHz[i] : next;
        gliding = gliding || ! (std::abs (std::log (splitTargetHz[i]) - std::log (splitHz[i])) < splitNearLogDistance);
    }
    redesign();
}

void Crossover::redesign() noexcept
{
    for (int i = 0; i < maxSplits; ++i)
    {
        const double f = std::min (std::max ((double) splitHz[i], 5.0), 0.49 * sampleRate);
        const double g = std::tan (pi * f / sampleRate);
        stages[i] = makeSection (g, 0.0, 0.0, 1.0);                                  // low-pass
        stages[maxSplits + i] = makeSection (g, 1.0, -butterworthK, -1.0);           // high-pass
        stages[2 * maxSplits + i] = makeSection (g, 1.0, allPassBandMix, 0.0);       // all-pass
    }
}

namespace
{
// Split point i of the block split (see splitStereoBlock), with its i lower bands known at compile
// time so that every state stays in a register over the run.
//
// sharedFirstSection: the first low-pass and the first high-pass section have the same a1 … a3
// (one cut-off, one damping) and take the same input, so their states are equal at every step
// from the cleared start on. One state update then serves both and only the two output mixes are
// computed: the same operations on the same values, bit for bit what the two sections give.
template <int i, bool sharedFirstSection>
void splitPointBlock (const FilterStage* stages, Crossover::SplitState& s, const DoublePair* upper, int n,
                      DoublePair* const bands[Crossover::maxBands]) noexcept
{
    constexpr int maxSplits = Crossover::maxSplits;
    const StereoSection lowPass (stages[i]), highPass (stages[maxSplits + i]), allPass (stages[2 * maxSplits + i]);
    DoublePair low1[2], low2[2], high1[2], high2[2], all1[i + 1], all2[i + 1];
    for (int k = 0; k < 2; ++k)
    {
        low1[k] = DoublePair::load (s.lowPass[k].ic1eq), low2[k] = DoublePair::load (s.lowPass[k].ic2eq);
        high1[k] = DoublePair::load (s.highPass[k].ic1eq), high2[k] = DoublePair::load (s.highPass[k].ic2eq);
    }
    for (int j = 0; j < i; ++j)
        all1[j] = DoublePair::load (s.allPass[j].ic1eq), all2[j] = DoublePair::load (s.allPass[j].ic2eq);

    DoublePair* const lowBand = bands[i];
    DoublePair* const highBand = bands[i + 1];
    for (int t = 0; t < n; ++t)
    {
        const DoublePair v = upper[t];
        DoublePair low, high;
        if constexpr (sharedFirstSection)
        {
            const StateVariableNodes<DoublePair> first = stateVariableUpdate (lowPass, low1[0], low2[0], v);
            low = lowPass.step (low1[1], low2[1], stateVariableMix (lowPass, v, first));
            high = highPass.step (high1[1], high2[1], stateVariableMix (highPass, v, first));
        }
        else
        {
            low = lowPass.step (low1[1], low2[1], lowPass.step (low1[0], low2[0], v));
            high = highPass.step (high1[1], high2[1], highPass.step (high1[0], high2[0], v));
        }
        for (int j = 0; j < i; ++j)
            bands[j][t] = allPass.step (all1[j], all2[j], bands[j][t]);
        lowBand[t] = low;
        highBand[t] = high;
    }

    if constexpr (sharedFirstSection)
        high1[0] = low1[0], high2[0] = low2[0];
    for (int k = 0; k < 2; ++k)
    {
        low1[k].store (s.lowPass[k].ic1eq), low2[k].store (s.lowPass[k].ic2eq);
        high1[k].store (s.highPass[k].ic1eq), high2[k].store (s.highPass[k].ic2eq);
    }
    for (int j = 0; j < i; ++j)
        all1[j].store (s.allPass[j].ic1eq), all2[j].store (s.allPass[j].ic2eq);
}

} // namespace

void Crossover::splitStereoBlock (const DoublePair* x, int n, DoublePair* const bands[maxBands]) noexcept
{
    if (bandCount <= 1)
    {
        for (int t = 0; t < n; ++t)
            bands[0][t] = x[t];
        return;
    }

    // Split point i reads the upper signal left by split point i − 1 (at first the input), writes
    // its low band to bands[i] and its high band to bands[i + 1], where the next one reads it.
    splitPoint<0> (x, n, bands);
    if (bandCount > 2)
        splitPoint<1> (bands[1], n, bands);
    if (bandCount > 3)
        splitPoint<2> (bands[2], n, bands);
}

template <int i>
void Crossover::splitPoint (const DoublePair* upper, int n, DoublePair* const bands[maxBands]) noexcept
{
    const FilterStage& lowPass = stages[i];
    const FilterStage& highPass = stages[maxSplits + i];
    const StereoFilterState& low = states[i].lowPass[0];
    const StereoFilterState& high = states[i].highPass[0];
    // setSplits designs both from one cut-off and damping; the states can only differ if someone
    // ran one section alone, and then the plain path keeps each its own.
    const bool shared = ! lowPass.onePole && ! highPass.onePole && lowPass.a1 == highPass.a1 && lowPass.a2 == highPass.a2
                        && lowPass.a3 == highPass.a3 && sameBits (low.ic1eq[0], high.ic1eq[0]) && sameBits (low.ic1eq[1], high.ic1eq[1])
                        && sameBits (low.ic2eq[0], high.ic2eq[0]) && sameBits (low.ic2eq[1], high.ic2eq[1]);
    const bool allPassOnePole = stages[2 * maxSplits + i].onePole;
    if (shared && ! allPassOnePole && splitPointBlockWide (i, stages, states[i], upper, n, bands))
        return;
    if (shared)
        splitPointBlock<i, true> (stages, states[i], upper, n, bands);
    else
        splitPointBlock<i, false> (stages, states[i], upper, n, bands);
}
