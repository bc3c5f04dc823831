#include "SeriesStereoWide.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "dsp/SeriesStereoWide.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include "dsp/WideLanes-inl.h"

HWY_BEFORE_NAMESPACE();
namespace glanzwerk::HWY_NAMESPACE
{
bool fourLanesHere()
{
    return hasQuads;
}

// Highway's dispatch table takes no noexcept function types; nothing here throws.
HWY_FLATTEN void seriesStereoSteady (const FilterStage* const* sections, int sectionCount, int steps, const DoublePair* input,
                                     DoublePair* output, DoublePair* waiting, DoublePair* ic1, DoublePair* ic2)
{
#if HWY_TARGET != HWY_SCALAR
    constexpr int maxPairs = 16;
    const int pairs = (sectionCount + 1) / 2;
    const int last = sectionCount - 1;
    QuadSection quad[maxPairs];
    Quad state1[maxPairs], state2[maxPairs], in[maxPairs], out[maxPairs];

    // An odd count leaves the last pair's upper half empty: a silent section on silence, whose
    // result nobody reads.
    constexpr FilterStage silent = [] { FilterStage s; s.m0 = 0.0; return s; }();
    const DoublePair zero = DoublePair::both (0.0);
    for (int p = 0; p < pairs; ++p)
    {
        const bool hasUpper = 2 * p + 1 < sectionCount;
        quad[p] = QuadSection::of (*sections[2 * p], hasUpper ? *sections[2 * p + 1] : silent);
        state1[p] = joinPairs (ic1[2 * p], hasUpper ? ic1[2 * p + 1] : zero);
        state2[p] = joinPairs (ic2[2 * p], hasUpper ? ic2[2 * p + 1] : zero);
        in[p] = joinPairs (waiting[2 * p], hasUpper ? waiting[2 * p + 1] : zero);
    }

    const bool lastIsUpper = last % 2 == 1;
    for (int step = 0; step < steps; ++step)
    {
        in[0] = joinPairs (input[step], highHalf (in[0]));
        for (int p = 0; p < pairs; ++p)
            out[p] = stateVariableStep (quad[p], state1[p], state2[p], in[p]);
        output[step] = lastIsUpper ? highHalf (out[pairs - 1]) : lowHalf (out[pairs - 1]);
        // Section k's result waits at section k + 1: the upper half of pair p − 1 moves to the
        // lower half of pair p, the lower half of pair p to its upper half.
        in[0] = joinPairs (zero, lowHalf (out[0]));
        for (int p = 1; p < pairs; ++p)
            in[p] = shiftedByOne (out[p - 1], out[p]);
    }

    for (int p = 0; p < pairs; ++p)
    {
        ic1[2 * p] = lowHalf (state1[p]), ic2[2 * p] = lowHalf (state2[p]);
        if (2 * p + 1 <= last)
            waiting[2 * p + 1] = lowHalf (out[p]);
        if (2 * p + 1 < sectionCount)
        {
            ic1[2 * p + 1] = highHalf (state1[p]), ic2[2 * p + 1] = highHalf (state2[p]);
            if (2 * p + 2 <= last)
                waiting[2 * p + 2] = highHalf (out[p]);
        }
    }
#endif
}
} // namespace glanzwerk::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace glanzwerk
{
HWY_EXPORT (fourLanesHere);
HWY_EXPORT (seriesStereoSteady);
} // namespace glanzwerk

bool seriesStereoWideAvailable() noexcept
{
    return HWY_DYNAMIC_DISPATCH (glanzwerk::fourLanesHere)();
}

void seriesStereoSteadyWide (const FilterStage* const sections[], int sectionCount, int steps, const DoublePair* in, DoublePair* out,
                             DoublePair waiting[], DoublePair ic1[], DoublePair ic2[]) noexcept
{
    HWY_DYNAMIC_DISPATCH (glanzwerk::seriesStereoSteady) (sections, sectionCount, steps, in, out, waiting, ic1, ic2);
}
#endif
