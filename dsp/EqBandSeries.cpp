#include "EqBand.h"

#include <algorithm>

// The shared schedule and the two-lane form, once; the paired form below per SIMD target.
#ifndef GLANZWERK_EQ_BAND_SERIES_SHARED
#define GLANZWERK_EQ_BAND_SERIES_SHARED

namespace
{
constexpr int blockSize = 16;  // samples one band works ahead of the next
constexpr int maxTogether = 8; // bands worked side by side; more go in groups of this many
constexpr int maxSections = FilterCascade::maxStages;

// One steady band's sections and their filter memory.
struct SteadyBand
{
    const FilterStage* stages;
    StereoFilterState* states;
    int sectionCount;
};

// The schedule both forms below share. In step s band j works block s − j: it reads that block
// after band j − 1 wrote it in the step before and overwrites it in place, as band after band over
// the whole chunk would. work (j, index) runs band j on sample index.
template <typename Work>
inline void forEachStaggered (int bandCount, int count, Work&& work) noexcept
{
    const int blocks = (count + blockSize - 1) / blockSize;
    for (int step = 0; step < blocks + bandCount - 1; ++step)
        for (int i = 0; i < blockSize; ++i)
            work (step, i, blocks);
}

// Whether band j works sample (step − j)·16 + i in this step.
inline bool works (int j, int step, int i, int blocks, int count) noexcept
{
    const int block = step - j;
    return block >= 0 && block < blocks && block * blockSize + i < count;
}

// One band on one sample: its sections, then applyFilter's blend at the steady weight 1,
// dry + 1·(wet − dry), rounded to float.
inline void runBandOn (const StereoSection sections[], DoublePair ic1[], DoublePair ic2[], int sectionCount,
                       float* left, float* right, int index) noexcept
{
    const DoublePair dry = DoublePair::of (left[index], right[index]);
    DoublePair wet = dry;
    for (int k = 0; k < sectionCount; ++k)
        wet = sections[k].step (ic1[k], ic2[k], wet);
    const DoublePair out = dry + (wet - dry) * 1.0;
    left[index] = (float) out.first();
    right[index] = (float) out.second();
}

// Each band in its own two lanes (left and right).
void runTwoLanes (const SteadyBand bands[], int bandCount, float* left, float* right, int count) noexcept
{
    StereoSection sections[maxTogether][maxSections];
    DoublePair ic1[maxTogether][maxSections], ic2[maxTogether][maxSections];
    for (int j = 0; j < bandCount; ++j)
        for (int k = 0; k < bands[j].sectionCount; ++k)
        {
            sections[j][k] = StereoSection (bands[j].stages[k]);
            ic1[j][k] = DoublePair::load (bands[j].states[k].ic1eq);
            ic2[j][k] = DoublePair::load (bands[j].states[k].ic2eq);
        }

    forEachStaggered (bandCount, count, [&] (int step, int i, int blocks)
    {
        for (int j = 0; j < bandCount; ++j)
            if (works (j, step, i, blocks, count))
                runBandOn (sections[j], ic1[j], ic2[j], bands[j].sectionCount, left, right, (step - j) * blockSize + i);
    });

    for (int j = 0; j < bandCount; ++j)
        for (int k = 0; k < bands[j].sectionCount; ++k)
        {
            ic1[j][k].store (bands[j].states[k].ic1eq);
            ic2[j][k].store (bands[j].states[k].ic2eq);
        }
}

bool allStateVariable (const SteadyBand& band) noexcept
{
    for (int k = 0; k < band.sectionCount; ++k)
        if (band.stages[k].onePole)
            return false;
    return true;
}
} // namespace
#endif

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "dsp/EqBandSeries.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include "dsp/WideLanes-inl.h"

HWY_BEFORE_NAMESPACE();
namespace glanzwerk::HWY_NAMESPACE
{
// runTwoLanes with two bands of the same number of state-variable sections side by side in one
// Quad (lanes 0–1 the first band's left and right, lanes 2–3 the second's), each lane the same
// operations as the two-lane form, so the same bits with half the instructions. A band without
// such a partner, and a pair of which only one band works in a step (the first and last steps),
// run in two lanes; so does everything on targets without four lanes.
// Highway's dispatch table takes no noexcept function types; nothing here throws.
HWY_FLATTEN void runPaired (const SteadyBand* bands, int bandCount, float* left, float* right, int count)
{
#if HWY_TARGET != HWY_SCALAR
    if constexpr (! hasQuads)
#endif
    {
        runTwoLanes (bands, bandCount, left, right, count);
        return;
    }
#if HWY_TARGET != HWY_SCALAR
    struct Unit
    {
        int first, second; // bands; second −1 for a band alone
        QuadSection quad[maxSections];
        Quad ic1[maxSections], ic2[maxSections];
        StereoSection sections[2][maxSections];
        DoublePair alone1[maxSections], alone2[maxSections]; // a band alone keeps its state here
    };
    Unit units[maxTogether];
    int unitCount = 0;
    bool taken[maxTogether] = {};
    for (int j = 0; j < bandCount; ++j)
    {
        if (taken[j])
            continue;
        int partner = -1;
        for (int q = j + 1; q < bandCount && partner < 0 && allStateVariable (bands[j]); ++q)
            if (! taken[q] && bands[q].sectionCount == bands[j].sectionCount && allStateVariable (bands[q]))
                partner = q;
        taken[j] = true;
        if (partner >= 0)
            taken[partner] = true;

        Unit& unit = units[unitCount++];
        unit.first = j, unit.second = partner;
        for (int k = 0; k < bands[j].sectionCount; ++k)
        {
            const FilterStage& a = bands[j].stages[k];
            unit.sections[0][k] = StereoSection (a);
            if (partner < 0)
            {
                unit.alone1[k] = DoublePair::load (bands[j].states[k].ic1eq);
                unit.alone2[k] = DoublePair::load (bands[j].states[k].ic2eq);
                continue;
            }
            const FilterStage& b = bands[partner].stages[k];
            unit.sections[1][k] = StereoSection (b);
            unit.quad[k] = QuadSection::of (a, b);
            unit.ic1[k] = joinPairs (DoublePair::load (bands[j].states[k].ic1eq), DoublePair::load (bands[partner].states[k].ic1eq));
            unit.ic2[k] = joinPairs (DoublePair::load (bands[j].states[k].ic2eq), DoublePair::load (bands[partner].states[k].ic2eq));
        }
    }

    forEachStaggered (bandCount, count, [&] (int step, int i, int blocks)
    {
        for (int u = 0; u < unitCount; ++u)
        {
            Unit& unit = units[u];
            const int sectionCount = bands[unit.first].sectionCount;
            const bool firstWorks = works (unit.first, step, i, blocks, count);
            const int firstIndex = (step - unit.first) * blockSize + i;
            if (unit.second < 0)
            {
                if (firstWorks)
                    runBandOn (unit.sections[0], unit.alone1, unit.alone2, sectionCount, left, right, firstIndex);
                continue;
            }

            const bool secondWorks = works (unit.second, step, i, blocks, count);
            const int secondIndex = (step - unit.second) * blockSize + i;
            if (firstWorks && secondWorks)
            {
                const Quad dry = joinPairs (DoublePair::of (left[firstIndex], right[firstIndex]),
                                             DoublePair::of (left[secondIndex], right[secondIndex]));
                Quad wet = dry;
                for (int k = 0; k < sectionCount; ++k)
                    wet = stateVariableStep (unit.quad[k], unit.ic1[k], unit.ic2[k], wet);
                const Quad out = dry + 1.0 * (wet - dry);
                const DoublePair low = lowHalf (out), high = highHalf (out);
                left[firstIndex] = (float) low.first(), right[firstIndex] = (float) low.second();
                left[secondIndex] = (float) high.first(), right[secondIndex] = (float) high.second();
            }
            else if (firstWorks || secondWorks)
            {
                // One band of the pair alone on its half of the state.
                DoublePair ic1[maxSections], ic2[maxSections];
                for (int k = 0; k < sectionCount; ++k)
                {
                    ic1[k] = firstWorks ? lowHalf (unit.ic1[k]) : highHalf (unit.ic1[k]);
                    ic2[k] = firstWorks ? lowHalf (unit.ic2[k]) : highHalf (unit.ic2[k]);
                }
                runBandOn (unit.sections[firstWorks ? 0 : 1], ic1, ic2, sectionCount, left, right, firstWorks ? firstIndex : secondIndex);
                for (int k = 0; k < sectionCount; ++k)
                {
                    unit.ic1[k] = firstWorks ? joinPairs (ic1[k], highHalf (unit.ic1[k])) : joinPairs (lowHalf (unit.ic1[k]), ic1[k]);
                    unit.ic2[k] = firstWorks ? joinPairs (ic2[k], highHalf (unit.ic2[k])) : joinPairs (lowHalf (unit.ic2[k]), ic2[k]);
                }
            }
        }
    });

    for (int u = 0; u < unitCount; ++u)
    {
        const Unit& unit = units[u];
        for (int k = 0; k < bands[unit.first].sectionCount; ++k)
        {
            StereoFilterState& first = bands[unit.first].states[k];
            if (unit.second < 0)
            {
                unit.alone1[k].store (first.ic1eq), unit.alone2[k].store (first.ic2eq);
                continue;
            }
            StereoFilterState& second = bands[unit.second].states[k];
            lowHalf (unit.ic1[k]).store (first.ic1eq), lowHalf (unit.ic2[k]).store (first.ic2eq);
            highHalf (unit.ic1[k]).store (second.ic1eq), highHalf (unit.ic2[k]).store (second.ic2eq);
        }
    }
#endif
}
} // namespace glanzwerk::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace glanzwerk
{
HWY_EXPORT (runPaired);
} // namespace glanzwerk

void EqBand::runSteadyInSeries (EqBand* const bands[], int bandCount, float* left, float* right, int count, bool pairWide) noexcept
{
    if (count <= 0)
        return;
    // Groups of maxTogether bands, each after the one before.
    for (; bandCount > maxTogether; bands += maxTogether, bandCount -= maxTogether)
        runSteadyInSeries (bands, maxTogether, left, right, count, pairWide);

    SteadyBand steady[maxTogether];
    for (int j = 0; j < bandCount; ++j)
        steady[j] = { bands[j]->design.cascade.stages, bands[j]->filterStates, bands[j]->design.cascade.stageCount };
    if (pairWide)
        HWY_DYNAMIC_DISPATCH (glanzwerk::runPaired) (steady, bandCount, left, right, count);
    else
        runTwoLanes (steady, bandCount, left, right, count);

    for (int j = 0; j < bandCount; ++j)
        bands[j]->finishSteadyChunk (count);
}

void EqBand::processInSeries (EqBand* const bands[], int bandCount, float* left, float* right, int count, bool pairWide) noexcept
{
    for (int j = 0; j < bandCount;)
    {
        int end = j;
        while (end < bandCount && bands[end]->isSteady())
            ++end;
        if (end - j >= 2)
            runSteadyInSeries (bands + j, end - j, left, right, count, pairWide);
        else
            bands[j]->process (left, right, count), end = j + 1;
        j = end;
    }
}

void EqBand::finishSteadyChunk (int count) noexcept
{
    // As process walks the grid: each sub-block begun takes over the target's other settings (its
    // glides stand at their fixed points and the design holds) and, without a level detector,
    // reports no level and lets the dynamic gain decay at its end; nothing else moves.
    for (int done = 0; done < count;)
    {
        if (subBlockLength == 0)
        {
            subBlockSkipped = false;
            subBlockLength = subBlockSize - gridPhase;
            smoothed = nextSmoothed (subBlockLength);
            subBlockFrom = subBlockTo = 1.0f;
        }
        const int n = std::min (subBlockLength - subBlockDone, count - done);
        done += n;
        advance (n);
    }
}
#endif
