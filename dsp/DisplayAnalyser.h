#pragma once

#include "BandCurve.h"
#include "Crossover.h"
#include "FilterCore.h"
#include "SeriesStereoWide.h"

// Running analyser of the final output, behind the published spectrum, stereo ratios, RMS and
// peak: exponentially averaged (3 s time constant) energies of the 31 third-octave bands, of mid
// and side in three crossover bands (split at 150 Hz and 3 kHz), and of the mean square of both
// channels, plus a peak that jumps up at once and falls back with a 3 s time constant.
//
// The owner reads bandEnergy, bandCorrectionDb, midEnergy, sideEnergy, meanSquare and peak
// directly. Plain value type; nothing allocates, no method locks. prepare computes the band
// corrections (a few milliseconds): call it when preparing, not on every block.
struct DisplayAnalyser
{
    static constexpr int crossoverBandCount = 3;

    double sampleRate = 48000.0;  // Hz
    double averageCoef = 0.999;   // per-sample smoothing of all averages; exp(−1/(3·fs)) once prepared
    double peakDecayCoef = 0.999; // per-sample decay of the held peak; exp(−1/(3·fs)) once prepared
    double meanSquare = 0.0;      // averaged (left² + right²)/2
    double peak = 0.0;            // linear, held and decaying
    FilterStage bandStages[bandCurveSize]; // pass-through until prepared
    FilterState bandStates[bandCurveSize];
    Crossover crossover;          // mid on channel 0, side on channel 1
    double bandEnergy[bandCurveSize] {};      // averaged squared band outputs of the mono sum
    float bandCorrectionDb[bandCurveSize] {}; // dB, to subtract from band levels
    double midEnergy[crossoverBandCount] {};  // averaged squared mid outputs per crossover band
    double sideEnergy[crossoverBandCount] {}; // averaged squared side outputs per crossover band

    // Designs the band filters, corrections and crossover for the rate (Hz), sets both
    // coefficients for a 3 s time constant, then resets.
    void prepare (double newSampleRate) noexcept;

    // Clears filter memory, crossover memory, every average and the peak.
    void reset() noexcept;

    // Analyses count sample pairs; both pointers must be valid.
    void process (const float* left, const float* right, int count) noexcept;
};
