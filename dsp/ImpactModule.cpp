#include "ImpactModule.h"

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
        double leftBands[maxBands], rightBands[maxBands];

        for (int n = 0; n < count; ++n)
        {
            crossover.split (0, left[n], leftBands);
            crossover.split (1, right[n], rightBands);

            double sumLeft = 0.0, sumRight = 0.0;
            for (int b = 0; b < bands; ++b)
            {
                const double l = leftBands[b], r = rightBands[b];
                const float t = detectors[b].process (std::max (std::abs (l), std::abs (r)), punch[b]);
                if (std::abs (t) > std::abs (peak[b]))
                    peak[b] = t;

                const double g = std::exp (t * dbToNaturalLog); // 10^(t/20)
                sumLeft += l * g;
                sumRight += r * g;
            }
            left[n] = (float) sumLeft;
            right[n] = (float) sumRight;
        }
    }
    std::copy (peak, peak + maxBands, peakGainDb);
}
