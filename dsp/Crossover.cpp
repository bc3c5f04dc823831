#include "Crossover.h"

#include "SameBits.h"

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
// Within a hair of their targets the split points take a quarter of the remaining log distance
// per setSplits call, as a settled crossover always has; further away they glide in time, block
// by block while splitting, with a time constant of 37 ms (a quarter per 512 samples at 48 kHz).
constexpr float settlingShare = 0.25f;
constexpr float nearLogDistance = 1.0e-5f;
constexpr double glideSeconds = 0.037;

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
        gliding = gliding || ! (std::abs (std::log (splitTargetHz[i]) - std::log (splitHz[i])) < nearLogDistance);
    if (gliding)
    {
        if (! wasGliding)
            samplesToGlide = 0; // the first step comes with the next sample
        return;                 // splitting moves the points on
    }

    for (int i = 0; i < maxSplits; ++i)
    {
        const float current = std::log (splitHz[i]);
        splitHz[i] = std::exp (current + settlingShare * (std::log (splitTargetHz[i]) - current));
    }
    redesign();
}

void Crossover::glideOver (int n) noexcept
{
    const float share = (float) -std::expm1 (-n / (glideSeconds * sampleRate));
    gliding = false;
    for (int i = 0; i < maxSplits; ++i)
    {
        const float current = std::log (splitHz[i]);
        const float distance = std::log (splitTargetHz[i]) - current;
        if (std::abs (distance) < nearLogDistance)
            continue;
        const float next = std::exp (current + share * distance);
        // A step too small to move the point (short blocks at a high rate) lands on the target.
        splitHz[i] = next == splitHz[i] ? splitTargetHz[i] : next;
        gliding = gliding || ! (std::abs (std::log (splitTargetHz[i]) - std::log (splitHz[i])) < nearLogDistance);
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

#if GLANZWERK_SERIES_STEREO_WIDE
// splitPointBlock<i, true> with AVX, each lane the same operations as there: the two output mixes
// of the shared first section as one four-lane mix, the second low-pass and high-pass sections
// (same a1 … a3, their own mixes) side by side, and the lower bands' all-passes two at a time.
// Bit for bit the two-lane form; chosen at run time where the processor has AVX.
template <int i>
__attribute__ ((target ("avx"), flatten)) void splitPointBlockWide (const FilterStage* stages, Crossover::SplitState& s,
                                                                    const DoublePair* upper, int n,
                                                                    DoublePair* const bands[Crossover::maxBands]) noexcept
{
    constexpr int maxSplits = Crossover::maxSplits;
    const FilterStage& lp = stages[i];
    const FilterStage& hp = stages[maxSplits + i];
    const FilterStage& ap = stages[2 * maxSplits + i];
    const StereoSection lowPass (lp);
    const QuadSection lowAndHigh { bothHalves (lp.a1, hp.a1), bothHalves (lp.a2, hp.a2), bothHalves (lp.a3, hp.a3),
                                   bothHalves (lp.m0, hp.m0), bothHalves (lp.m1, hp.m1), bothHalves (lp.m2, hp.m2) };
    const QuadSection allPassPair { bothHalves (ap.a1, ap.a1), bothHalves (ap.a2, ap.a2), bothHalves (ap.a3, ap.a3),
                                    bothHalves (ap.m0, ap.m0), bothHalves (ap.m1, ap.m1), bothHalves (ap.m2, ap.m2) };
    const StereoSection allPass (ap);

    DoublePair first1 = DoublePair::load (s.lowPass[0].ic1eq), first2 = DoublePair::load (s.lowPass[0].ic2eq);
    DoubleQuad second1 = join (DoublePair::load (s.lowPass[1].ic1eq), DoublePair::load (s.highPass[1].ic1eq));
    DoubleQuad second2 = join (DoublePair::load (s.lowPass[1].ic2eq), DoublePair::load (s.highPass[1].ic2eq));
    // Bands 0 and 1 pass split point 2's all-pass together; a single lower band goes alone.
    DoubleQuad pair1 {}, pair2 {};
    DoublePair single1 {}, single2 {};
    if constexpr (i == 2)
    {
        pair1 = join (DoublePair::load (s.allPass[0].ic1eq), DoublePair::load (s.allPass[1].ic1eq));
        pair2 = join (DoublePair::load (s.allPass[0].ic2eq), DoublePair::load (s.allPass[1].ic2eq));
    }
    if constexpr (i == 1)
        single1 = DoublePair::load (s.allPass[0].ic1eq), single2 = DoublePair::load (s.allPass[0].ic2eq);

    DoublePair* const lowBand = bands[i];
    DoublePair* const highBand = bands[i + 1];
    for (int t = 0; t < n; ++t)
    {
        const DoublePair v = upper[t];
        const StateVariableNodes<DoublePair> first = stateVariableUpdate (lowPass, first1, first2, v);
        const StateVariableNodes<DoubleQuad> firstBoth { join (first.band, first.band), join (first.low, first.low) };
        const DoubleQuad secondIn = stateVariableMix (lowAndHigh, join (v, v), firstBoth);
        const DoubleQuad out = stateVariableStep (lowAndHigh, second1, second2, secondIn);
        if constexpr (i == 2)
        {
            const DoubleQuad passed = stateVariableStep (allPassPair, pair1, pair2, join (bands[0][t], bands[1][t]));
            bands[0][t] = lowHalf (passed);
            bands[1][t] = highHalf (passed);
        }
        if constexpr (i == 1)
            bands[0][t] = allPass.step (single1, single2, bands[0][t]);
        lowBand[t] = lowHalf (out);
        highBand[t] = highHalf (out);
    }

    first1.store (s.lowPass[0].ic1eq), first2.store (s.lowPass[0].ic2eq);
    first1.store (s.highPass[0].ic1eq), first2.store (s.highPass[0].ic2eq);
    lowHalf (second1).store (s.lowPass[1].ic1eq), lowHalf (second2).store (s.lowPass[1].ic2eq);
    highHalf (second1).store (s.highPass[1].ic1eq), highHalf (second2).store (s.highPass[1].ic2eq);
    if constexpr (i == 2)
    {
        lowHalf (pair1).store (s.allPass[0].ic1eq), lowHalf (pair2).store (s.allPass[0].ic2eq);
        highHalf (pair1).store (s.allPass[1].ic1eq), highHalf (pair2).store (s.allPass[1].ic2eq);
    }
    if constexpr (i == 1)
        single1.store (s.allPass[0].ic1eq), single2.store (s.allPass[0].ic2eq);
}
#endif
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
#if GLANZWERK_SERIES_STEREO_WIDE
    if (shared && ! allPassOnePole && seriesStereoWideAvailable())
        splitPointBlockWide<i> (stages, states[i], upper, n, bands);
    else
#endif
    if (shared)
        splitPointBlock<i, true> (stages, states[i], upper, n, bands);
    else
        splitPointBlock<i, false> (stages, states[i], upper, n, bands);
}
