#pragma once

#include "BandCurve.h"
#include "FilterCore.h"

#include <cstdint>

// Long-term spectrum on the third-octave grid: accumulates the energy of each of the 31 bands over
// a whole measurement (a listening window or a file) and returns their mean levels in dB,
// corrected to the energy of ideal third-octave bands. A sine at a band's centre therefore reads
// its mean square (−3 dB for full scale) in that band, and pink noise reads flat.
//
// Plain value type; nothing allocates, no method locks. prepare computes the band corrections
// (a few milliseconds): call it when preparing, not on every block. process runs on the audio
// thread or an analysis worker; getBandLevelsDb once feeding has stopped.
struct ThirdOctaveAnalyser
{
    double sampleRate = 48000.0;                 // Hz
    FilterStage bandStages[bandCurveSize];       // pass-through until prepared
    FilterState bandStates[bandCurveSize];
    double bandEnergy[bandCurveSize] {};         // sums of squared band outputs
    float bandCorrectionDb[bandCurveSize] {};    // subtracted from the mean band levels, dB
    std::int64_t sampleCount = 0;                // samples accumulated

    // Designs the band filters and corrections for the rate (Hz), then resets.
    void prepare (double newSampleRate) noexcept;

    // Starts a new measurement: clears filter memory, energies and the sample count.
    void reset() noexcept;

    // Accumulates count samples of (left + right)/2, or of left alone when right is null.
    void process (const float* left, const float* right, int count) noexcept;

    // Mean level of each band in dB after correction, at least −140. Reads −140 for every band
    // before any sample, and always for bands whose centre lies at or above 0.45·fs.
    BandCurve getBandLevelsDb() const noexcept;
};
