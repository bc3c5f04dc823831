#include "EqBand.h"

#include <algorithm>

namespace
{
constexpr int blockSize = 16;  // samples one band works ahead of the next
constexpr int maxTogether = 8; // bands worked side by side; more go in groups of this many
} // namespace

void EqBand::runSteadyInSeries (EqBand* const bands[], int bandCount, float* left, float* right, int count) noexcept
{
    if (count <= 0)
        return;
    // Groups of maxTogether bands, each after the one before.
    for (; bandCount > maxTogether; bands += maxTogether, bandCount -= maxTogether)
        runSteadyInSeries (bands, maxTogether, left, right, count);

    // Each band's sections in both lanes and their states, held for the whole run.
    struct Lane
    {
        StereoSection sections[FilterCascade::maxStages];
        DoublePair ic1[FilterCascade::maxStages], ic2[FilterCascade::maxStages];
        int sectionCount = 0;
    };
    Lane lanes[maxTogether];
    for (int j = 0; j < bandCount; ++j)
    {
        const EqBand& band = *bands[j];
        Lane& lane = lanes[j];
        lane.sectionCount = band.design.cascade.stageCount;
        for (int k = 0; k < lane.sectionCount; ++k)
        {
            lane.sections[k] = StereoSection (band.design.cascade.stages[k]);
            lane.ic1[k] = DoublePair::load (band.filterStates[k].ic1eq);
            lane.ic2[k] = DoublePair::load (band.filterStates[k].ic2eq);
        }
    }

    // In step s band j works block s − j. It reads that block after band j − 1 wrote it in the
    // step before and overwrites it in place, as band after band over the whole chunk would.
    const int blocks = (count + blockSize - 1) / blockSize;
    for (int step = 0; step < blocks + bandCount - 1; ++step)
    {
        const int firstBand = std::max (0, step - blocks + 1), lastBand = std::min (bandCount - 1, step);
        for (int i = 0; i < blockSize; ++i)
            for (int j = firstBand; j <= lastBand; ++j)
            {
                const int index = (step - j) * blockSize + i;
                if (index >= count)
                    continue;
                Lane& lane = lanes[j];
                const DoublePair dry = DoublePair::of (left[index], right[index]);
                DoublePair wet = dry;
                for (int k = 0; k < lane.sectionCount; ++k)
                    wet = lane.sections[k].step (lane.ic1[k], lane.ic2[k], wet);
                // applyFilter's blend at the steady weight 1: dry + 1·(wet − dry), rounded to float.
                const DoublePair out = dry + (wet - dry) * 1.0;
                left[index] = (float) out.first();
                right[index] = (float) out.second();
            }
    }

    for (int j = 0; j < bandCount; ++j)
    {
        EqBand& band = *bands[j];
        for (int k = 0; k < lanes[j].sectionCount; ++k)
        {
            lanes[j].ic1[k].store (band.filterStates[k].ic1eq);
            lanes[j].ic2[k].store (band.filterStates[k].ic2eq);
        }
        band.finishSteadyChunk (count);
    }
}

void EqBand::processInSeries (EqBand* const bands[], int bandCount, float* left, float* right, int count) noexcept
{
    for (int j = 0; j < bandCount;)
    {
        int end = j;
        while (end < bandCount && bands[end]->isSteady())
            ++end;
        if (end - j >= 2)
            runSteadyInSeries (bands + j, end - j, left, right, count);
        else
            bands[j]->process (left, right, count), end = j + 1;
        j = end;
    }
}

void EqBand::finishSteadyChunk (int count) noexcept
{
    // Per sub-block process takes over the target's other settings and, without a level
    // detector, reports no level and lets the dynamic gain decay; nothing else moves.
    smoothed = nextSmoothed();
    for (int start = 0; start < count; start += subBlockSize)
    {
        levelDb = -120.0f;
        dynamicGainDb *= 0.7f;
    }
}
