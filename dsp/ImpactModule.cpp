#include "ImpactModule.h"

#include "FastMathBlock.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double dbToNaturalLog = 0.11512925464970229; // ln(10)/20
} // namespace

void ImpactModule::prepare (double sampleRate) noexcept
{
    crossover.sampleRate = sampleRate;
    crossover.primed = false;
    for (TransientDetector& detector : detectors)
        detector.prepare (sampleRate);
    reset();
    prepared = true;
}

void ImpactModule::reset() noexcept
{
    crossover.reset();
    for (int b = 0; b < maxBands; ++b)
    {
        detectors[b].reset();
        peakGainDb[b] = 0.0f;
    }
}

void ImpactModule::setParameters (int bandCount, const float splitsHz[Crossover::maxSplits], const float punchPercent[maxBands]) noexcept
{
    crossover.setSplits (bandCount, splitsHz);
    for (int b = 0; b < maxBands; ++b)
        punch[b] = std::clamp (punchPercent[b] * 0.01f, -1.0f, 1.0f);
}

void ImpactModule::process (float* left, float* right, int count) noexcept
{
    float peak[maxBands] {};
    if (prepared)
    {
        const int bands = crossover.bandCount;
        // Per block of the crossover run: each band's detector and gain over the whole block
        // first (the bands are independent), then the sum of the bands per sample in band order.
        // The detectors take their logarithms and the gains their exponentials a block at a time.
        const auto input = [left, right] (int n) { return DoublePair::of (left[n], right[n]); };
        crossover.splitStereoBlocks (count, input, [&] (int start, int m, const DoublePair* const split[maxBands])
        {
            double gain[maxBands][Crossover::runBlockSize];
            for (int b = 0; b < bands; ++b)
            {
                double magnitude[Crossover::runBlockSize];
                float gainDb[Crossover::runBlockSize];
                for (int n = 0; n < m; ++n)
                {
                    const DoublePair both = abs (split[b][n]);
                    magnitude[n] = std::max (both.first(), both.second());
                }
                detectors[b].processBlock (magnitude, m, punch[b], gainDb);

                for (int n = 0; n < m; ++n)
                {
                    const float t = gainDb[n];
                    if (std::abs (t) > std::abs (peak[b]))
                        peak[b] = t;
                    gain[b][n] = t * dbToNaturalLog; // 10^(t/20) = e^(t·ln10/20)
                }
                fastmath::expBlock (gain[b], gain[b], m);
            }

            for (int n = 0; n < m; ++n)
            {
                DoublePair sum = DoublePair::both (0.0);
                for (int b = 0; b < bands; ++b)
                    sum += split[b][n] * gain[b][n];
                left[start + n] = (float) sum.first();
                right[start + n] = (float) sum.second();
            }
        });
    }
    std::copy (peak, peak + maxBands, peakGainDb);
}
