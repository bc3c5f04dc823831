#include "BassFocusModule.h"

#include "SameBits.h"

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
    bandGainDb.prepare ((int) std::lround (0.02 * sampleRate)); // a 20 ms glide
}

void BassFocusModule::reset() noexcept
{
    crossover.reset();
    detector.reset();
    deviationDb = 0.0f;
    if (bandGainDb.hasValue)
        bandGainDb.jumpTo (bandGainDb.target);
}

void BassFocusModule::setParameters (float lowEdgeHz, float highEdgeHz, float contrastPercent, float gainDb) noexcept
{
    float splits[Crossover::maxSplits];
    bassFocusSplits (lowEdgeHz, highEdgeHz, splits);
    crossover.setSplits (3, splits);
    contrast = std::clamp (contrastPercent * 0.01f, -1.0f, 1.0f);
    bandGainDb.setTarget (gainDb);
}

void BassFocusModule::process (float* left, float* right, int count) noexcept
{
    float largest = 0.0f;
    LastResult<float, double> bandGain; // the transient gain often rests at 0 dB
    const auto input = [left, right] (int i) { return DoublePair::of (left[i], right[i]); };
    crossover.splitStereoRun (count, input, [&] (int i, const DoublePair* bands)
    {
        const DoublePair magnitude = abs (bands[1]);
        const float t = detector.process (std::max (magnitude.first(), magnitude.second()), contrast);
        if (std::abs (t) > std::abs (largest))
            largest = t;

        const double g = bandGain (t + bandGainDb.next(), [] (float db) { return std::pow (10.0, db * 0.05); });
        const DoublePair out = bands[0] + bands[1] * g + bands[2];
        left[i] = (float) out.first();
        right[i] = (float) out.second();
    });
    deviationDb = largest;
}
