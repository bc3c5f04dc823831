#include "BassFocusModule.h"

#include <algorithm>
#include <cmath>

void bassFocusSplits (float lowEdgeHz, float highEdgeHz, float splits[Crossover::maxSplits]) noexcept
{
    splits[0] = std::min (lowEdgeHz, 0.8f * highEdgeHz);
    splits[1] = std::max (highEdgeHz, 1.25f * lowEdgeHz);
    splits[2] = 20000.0f;
}

void BassFocusModule::prepare (double sampleRate) noexcept
{
    crossover.sampleRate = sampleRate;
    crossover.primed = false;
    crossover.reset();
    detector.prepare (sampleRate);
    deviationDb = 0.0f;
}

void BassFocusModule::setParameters (float lowEdgeHz, float highEdgeHz, float contrastPercent, float gainDb) noexcept
{
    float splits[Crossover::maxSplits];
    bassFocusSplits (lowEdgeHz, highEdgeHz, splits);
    crossover.setSplits (3, splits);
    contrast = std::clamp (contrastPercent * 0.01f, -1.0f, 1.0f);
    bandGainDb = gainDb;
}

void BassFocusModule::process (float* left, float* right, int count) noexcept
{
    float largest = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        double l[Crossover::maxBands], r[Crossover::maxBands];
        crossover.split (0, left[i], l);
        crossover.split (1, right[i], r);

        const float t = detector.process (std::max (std::abs (l[1]), std::abs (r[1])), contrast);
        if (std::abs (t) > std::abs (largest))
            largest = t;

        const double g = std::pow (10.0, (t + bandGainDb) * 0.05);
        left[i] = (float) (l[0] + l[1] * g + l[2]);
        right[i] = (float) (r[0] + r[1] * g + r[2]);
    }
    deviationDb = largest;
}
