/*
 * Keeps running averages of the stereo output for the display. prepare designs the rate-dependent
 * filters and the smoothing coefficient, then resets, so it must run before process gives
 * meaningful values. process works in chunks of up to 64 samples. Each chunk feeds the mono
 * average through the third-octave section bank, then mid and side through the crossover.
 * Per-band, mean-square and peak state is kept in locals during a chunk and written back to the
 * fields at its end.
 */
#include "DisplayAnalyser.h"

#include "SectionBank.h"
#include "ThirdOctaveBands.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double timeConstantSeconds = 3.0;
constexpr float crossoverSplitsHz[Crossover::maxSplits] = { 150.0f, 3000.0f, 10000.0f };
constexpr int chunkLength = 64;
} // namespace

void DisplayAnalyser::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    designThirdOctaveBands (sampleRate, bandStages, bandCorrectionDb);

    crossover.sampleRate = sampleRate;
    crossover.reset();
    crossover.primed = false;
    crossover.setSplits (crossoverBandCount, crossoverSplitsHz);

    // At 48 kHz this is exp(−1/144000) ≈ 0.9999931 per sample; the peak decays with the same
    // value.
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
    // Sized to chunkLength, which bounds n, so count may exceed 64: a count of 150 runs as chunks
    // of 64, 64 and 22.
    double mono[chunkLength];

    for (int start = 0; start < count; start += chunkLength)
    {
        const int n = std::min (chunkLength, count - start);
        const float* l = left + start;
        const float* r = right + start;
        for (int i = 0; i < n; ++i)
            mono[i] = ((double) l[i] + (double) r[i]) * 0.5;

        // Band energies use the same coefficient c as every other average.
        feedSectionBank (bandStages, bandStates, bandEnergy, bandCurveSize, mono, n, BankFold::average, c);

        // Locals, so the averages stay in registers instead of being stored on every sample. Mid
        // and side run side by side: lane 0 mid, lane 1 side.
        DoublePair energies[crossoverBandCount];
        for (int b = 0; b < crossoverBandCount; ++b)
            energies[b] = DoublePair::of (midEnergy[b], sideEnergy[b]);
        double square = meanSquare, held = peak;

        const auto midSide = [&mono, l, r] (int i) { return DoublePair::of (mono[i], ((double) l[i] - (double) r[i]) * 0.5); };
        // The lambda writes into the locals by reference; they reach the fields only through the
        // copy-back after the run.
        crossover.splitStereoRun (n, midSide, [&] (int i, const DoublePair* bands)
        {
            for (int b = 0; b < crossoverBandCount; ++b)
                energies[b] = averaged (energies[b], bands[b] * bands[b], c);

            square = averaged (square, ((double) l[i] * l[i] + (double) r[i] * r[i]) * 0.5, c);

            // Instant attack; otherwise the held peak moves towards the current level.
            const double m = std::max (std::fabs ((double) l[i]), std::fabs ((double) r[i]));
            // With held 0.5 and m 0.2, held becomes 0.2 + 0.3·c.
            held = m > held ? m : m + (held - m) * peakDecayCoef;
        });

        for (int b = 0; b < crossoverBandCount; ++b)
        {
            midEnergy[b] = energies[b].first();
            sideEnergy[b] = energies[b].second();
        }
        meanSquare = square;
        peak = held;
    }
}
