#include "BassFocusModule.h"

#include "FastMathBlock.h"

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
    // Per block of the crossover run: the middle band's detector over the whole block (its
    // logarithms a block at a time), then the band's gains (powers of ten a block at a time),
    // then the sum of the three bands.
    const auto input = [left, right] (int i) { return DoublePair::of (left[i], right[i]); };
    crossover.splitStereoBlocks (count, input, [&] (int start, int m, const DoublePair* const bands[Crossover::maxBands])
    {
        double magnitude[Crossover::runBlockSize];
        for (int t = 0; t < m; ++t)
        {
            const DoublePair both = abs (bands[1][t]);
            magnitude[t] = std::max (both.first(), both.second());
        }
        float transientDb[Crossover::runBlockSize];
        detector.processBlock (magnitude, m, contrast, transientDb);

        double gain[Crossover::runBlockSize];
        for (int t = 0; t < m; ++t)
        {
            if (std::abs (transientDb[t]) > std::abs (largest))
                largest = transientDb[t];
            const float db = transientDb[t] + bandGainDb.next();
            gain[t] = db * 0.05;
        }
        // 10^x inline rather than std::pow: within a few units in the last place of it (see
        // FastMath.h), far below anything a float sample can hold.
        fastmath::pow10Block (gain, gain, m);

        for (int t = 0; t < m; ++t)
        {
            const DoublePair out = bands[0][t] + bands[1][t] * gain[t] + bands[2][t];
            left[start + t] = (float) out.first();
            right[start + t] = (float) out.second();
        }
    });
    deviationDb = largest;
}
