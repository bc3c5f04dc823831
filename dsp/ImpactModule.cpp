/*
 * Shapes transients per band: prepare gives the crossover and the four detectors the rate and
 * clears them, setParameters turns the punch percentages into factors of −1 … 1, and process
 * splits the stereo input into bands a block at a time. For each block it feeds every band's
 * stereo-linked magnitude to the detectors together, turns their dB gains into linear factors with
 * one exponential pass per band, and writes the gained bands' sum back in place. Each call also
 * leaves the strongest gain per band in the readout.
 */
#include "ImpactModule.h"

#include "FastMathBlock.h"
#include "MathConstants.h"

#include <algorithm>
#include <cmath>

namespace
{
using math_constants::dbToNaturalLog;
} // namespace

void ImpactModule::prepare (double sampleRate) noexcept
{
    crossover.sampleRate = sampleRate;
    crossover.primed = false;
    for (TransientDetector& detector : detectors)
        detector.prepare (sampleRate);
    reset();
    // Set only after reset, so process keeps passing audio untouched until this point.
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
    // Zeroed each call; when unprepared, these zeros become the readout, and bands above the band
    // count stay 0.
    float peak[maxBands] {};
    if (prepared)
    {
        const int bands = crossover.bandCount;
        // Per block of the crossover run: the bands' detectors (side by side) and gains over the
        // whole block first, then the sum of the bands per sample in band order. The detectors
        // take their logarithms and the gains their exponentials a block at a time.
        const auto input = [left, right] (int n) { return DoublePair::of (left[n], right[n]); };
        crossover.splitStereoBlocks (count, input, [&] (int start, int m, const DoublePair* const split[maxBands])
        {
            double magnitude[maxBands][Crossover::runBlockSize];
            float gainDb[maxBands][Crossover::runBlockSize];
            TransientDetector* detectorOf[maxBands];
            const double* magnitudeOf[maxBands];
            float* gainDbOf[maxBands];
            for (int b = 0; b < bands; ++b)
            {
                for (int n = 0; n < m; ++n)
                {
                    const DoublePair both = abs (split[b][n]);
                    // The louder channel drives the detector, so both channels of a band get the
                    // same gain.
                    magnitude[b][n] = std::max (both.first(), both.second());
                }
                detectorOf[b] = &detectors[b], magnitudeOf[b] = magnitude[b], gainDbOf[b] = gainDb[b];
            }
            TransientDetector::processSideBySide (detectorOf, bands, magnitudeOf, m, punch, gainDbOf);

            double gain[maxBands][Crossover::runBlockSize];
            for (int b = 0; b < bands; ++b)
            {
                for (int n = 0; n < m; ++n)
                {
                    const float t = gainDb[b][n];
                    // Kept with its sign: −6 dB outranks +4 dB and is stored as −6.
                    if (std::abs (t) > std::abs (peak[b]))
                        peak[b] = t;
                    // For example t = 6 dB gives 0.6908, and the exponential turns that into about
                    // 1.995.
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
    // Runs on every call, prepared or not.
    std::copy (peak, peak + maxBands, peakGainDb);
}
