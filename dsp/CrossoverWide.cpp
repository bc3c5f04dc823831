/*
 * Compiled once per enabled SIMD target through Highway, this file runs one split point of the
 * crossover's block split four lanes wide, for the case where the first low-pass and high-pass
 * sections share their state. A single two-lane update of that shared first section feeds both
 * output mixes at once, the second low-pass and high-pass sections step side by side in one quad,
 * and the lower bands pass the all-pass in pairs where two exist. The state is loaded from the
 * SplitState before the sample loop and written back after it.
 */
#include "CrossoverWide.h"

#undef HWY_TARGET_INCLUDE
// foreach_target.h includes this file again for each enabled target, each time with HWY_NAMESPACE
// naming that target, so both functions below exist once per target.
#define HWY_TARGET_INCLUDE "dsp/CrossoverWide.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include "dsp/WideLanes-inl.h"

HWY_BEFORE_NAMESPACE();
namespace glanzwerk::HWY_NAMESPACE
{
#if HWY_TARGET != HWY_SCALAR
template <int i>
HWY_FLATTEN void splitPointQuads (const FilterStage* stages, Crossover::SplitState& s, const DoublePair* upper, int n,
                                  DoublePair* const bands[Crossover::maxBands]) noexcept
{
    constexpr int maxSplits = Crossover::maxSplits;
    const FilterStage& lp = stages[i];
    const FilterStage& hp = stages[maxSplits + i];
    const FilterStage& ap = stages[2 * maxSplits + i];
    const StereoSection lowPass (lp);
    // The low-pass coefficients fill the lower half and the high-pass ones the upper half, so a
    // single quad step runs both second sections.
    const QuadSection lowAndHigh = QuadSection::of (lp, hp);
    const QuadSection allPassPair = QuadSection::of (ap, ap);
    const StereoSection allPass (ap);

    // One state stands for both first sections. splitPoint only comes here after finding the
    // low-pass and high-pass states equal bit for bit.
    DoublePair first1 = DoublePair::load (s.lowPass[0].ic1eq), first2 = DoublePair::load (s.lowPass[0].ic2eq);
    Quad second1 = joinPairs (DoublePair::load (s.lowPass[1].ic1eq), DoublePair::load (s.highPass[1].ic1eq));
    Quad second2 = joinPairs (DoublePair::load (s.lowPass[1].ic2eq), DoublePair::load (s.highPass[1].ic2eq));
    // Bands 0 and 1 pass split point 2's all-pass together; a single lower band goes alone.
    Quad pair1 {}, pair2 {};
    DoublePair single1 {}, single2 {};
    if constexpr (i == 2)
    {
        pair1 = joinPairs (DoublePair::load (s.allPass[0].ic1eq), DoublePair::load (s.allPass[1].ic1eq));
        pair2 = joinPairs (DoublePair::load (s.allPass[0].ic2eq), DoublePair::load (s.allPass[1].ic2eq));
    }
    if constexpr (i == 1)
        single1 = DoublePair::load (s.allPass[0].ic1eq), single2 = DoublePair::load (s.allPass[0].ic2eq);

    DoublePair* const lowBand = bands[i];
    DoublePair* const highBand = bands[i + 1];
    for (int t = 0; t < n; ++t)
    {
        const DoublePair v = upper[t];
        const StateVariableNodes<DoublePair> first = stateVariableUpdate (lowPass, first1, first2, v);
        // The shared nodes are copied into both halves so the low-pass and high-pass output mixes
        // come out of one four-lane mix.
        const StateVariableNodes<Quad> firstBoth { joinPairs (first.band, first.band), joinPairs (first.low, first.low) };
        const Quad secondIn = stateVariableMix (lowAndHigh, joinPairs (v, v), firstBoth);
        const Quad out = stateVariableStep (lowAndHigh, second1, second2, secondIn);
        if constexpr (i == 2)
        {
            const Quad passed = stateVariableStep (allPassPair, pair1, pair2, joinPairs (bands[0][t], bands[1][t]));
            bands[0][t] = lowHalf (passed);
            bands[1][t] = highHalf (passed);
        }
        if constexpr (i == 1)
            bands[0][t] = allPass.step (single1, single2, bands[0][t]);
        lowBand[t] = lowHalf (out);
        highBand[t] = highHalf (out);
    }

    first1.store (s.lowPass[0].ic1eq), first2.store (s.lowPass[0].ic2eq);
    // The shared state goes back to both first sections, so they stay bit-equal and splitPoint
    // finds them shared again on the next block.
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

// Highway's dispatch table takes no noexcept function types; nothing here throws.
HWY_FLATTEN bool splitPointQuadsAt (int i, const FilterStage* stages, Crossover::SplitState& s, const DoublePair* upper, int n,
                                    DoublePair* const* bands)
{
#if HWY_TARGET != HWY_SCALAR
    // Where hasQuads is false for this target, nothing is touched and false sends the caller to
    // its two-lane form.
    if constexpr (hasQuads)
    {
        if (i == 0)
            splitPointQuads<0> (stages, s, upper, n, bands);
        else if (i == 1)
            splitPointQuads<1> (stages, s, upper, n, bands);
        else
            splitPointQuads<2> (stages, s, upper, n, bands);
        return true;
    }
#endif
    return false;
}
} // namespace glanzwerk::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace glanzwerk
{
HWY_EXPORT (splitPointQuadsAt);
} // namespace glanzwerk

bool splitPointBlockWide (int i, const FilterStage* stages, Crossover::SplitState& s, const DoublePair* upper, int n,
                          DoublePair* const bands[Crossover::maxBands]) noexcept
{
    // The call runs the variant for the target chosen at run time from HWY_EXPORT's table.
    return HWY_DYNAMIC_DISPATCH (glanzwerk::splitPointQuadsAt) (i, stages, s, upper, n, bands);
}
#endif
