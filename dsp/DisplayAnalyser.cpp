#include "DisplayAnalyser.h"

#include "ThirdOctaveBands.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double timeConstantSeconds = 3.0;
constexpr float crossoverSplitsHz[Crossover::maxSplits] = { 150.0f, 3000.0f, 10000.0f };
constexpr int chunkLength = 64;

// One step of the exponential average towards x with coefficient c.
inline double averaged (double average, double x, double c) noexcept
{
    return (average - x) * c + x;
}
} // namespace

void DisplayAnalyser::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    designThirdOctaveBands (sampleRate, bandStages, bandCorrectionDb);

    crossover.sampleRate = sampleRate;
    crossover.reset();
    crossover.primed = false;
    crossover.setSplits (crossoverBandCount, crossoverSplitsHz);

    averageCoef = std::exp (-1.0 / (timeConstantSeconds * sampleRate));
    peakDecayCoef = averageCoef;
    reset();
}

void DisplayAnalyser::reset() noexcept
{
    std::fill (std::begin (bandStates), std::end (bandStates), FilterState {});
    crossover.reset();
    std::fill (std::begin (bandEnergy), std::end (bandEnergy), 0.0);
    std::fill (std::begin (midEnergy), std::end (midEnergy), 0.0);
    std::fill (std::begin (sideEnergy), std::end (sideEnergy), 0.0);
    meanSquare = 0.0;
    peak = 0.0;
}

void DisplayAnalyser::process (const float* left, const float* right, int count) noexcept
{
    const double c = averageCoef;
    double mono[chunkLength];

    for (int start = 0; start < count; start += chunkLength)
    {
        const int n = std::min (chunkLength, count - start);
        const float* l = left + start;
        const float* r = right + start;
        for (int i = 0; i < n; ++i)
            mono[i] = ((double) l[i] + (double) r[i]) * 0.5;

        feedThirdOctaveBands (bandStages, bandStates, bandEnergy, mono, n,
                              [c] (double energy, double power) { return averaged (energy, power, c); });

        // Locals, so the averages stay in registers instead of being stored on every sample.
        double mids[crossoverBandCount], sides[crossoverBandCount];
        std::copy (std::begin (midEnergy), std::end (midEnergy), mids);
        std::copy (std::begin (sideEnergy), std::end (sideEnergy), sides);
        double square = meanSquare, held = peak;

        for (int i = 0; i < n; ++i)
        {
            const double side = ((double) l[i] - (double) r[i]) * 0.5;
            double midBands[Crossover::maxBands], sideBands[Crossover::maxBands];
            crossover.split (0, mono[i], midBands);
            crossover.split (1, side, sideBands);
            for (int b = 0; b < crossoverBandCount; ++b)
            {
                mids[b] = averaged (mids[b], midBands[b] * midBands[b], c);
                sides[b] = averaged (sides[b], sideBands[b] * sideBands[b], c);
            }

            square = averaged (square, ((double) l[i] * l[i] + (double) r[i] * r[i]) * 0.5, c);

            // Instant attack; otherwise the held peak moves towards the current level.
            const double m = std::max (std::fabs ((double) l[i]), std::fabs ((double) r[i]));
            held = m > held ? m : m + (held - m) * peakDecayCoef;
        }

        std::copy (mids, mids + crossoverBandCount, midEnergy);
        std::copy (sides, sides + crossoverBandCount, sideEnergy);
        meanSquare = square;
        peak = held;
    }
}
