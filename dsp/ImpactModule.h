#pragma once

#include "Crossover.h"
#include "TransientDetector.h"

// Multiband transient shaper: each crossover band has its own transient detector, stereo-linked
// on max(|l|, |r|), whose gain (±12 dB, scaled by the band's punch) emphasises attacks for
// positive punch and tames them for negative punch. The bands are summed again, so with punch 0
// everywhere the output is the input through the crossover's all-pass.
//
// Plain value type; nothing allocates. Until prepare has run, process leaves the audio untouched.
// Audio thread only.
struct ImpactModule
{
    static constexpr int maxBands = Crossover::maxBands;

    Crossover crossover;
    TransientDetector detectors[maxBands];
    float punch[maxBands] {};       // −1 … 1 per band
    float peakGainDb[maxBands] {};  // readout: per band the gain of largest magnitude (sign kept) of the last process call, dB
    bool prepared = false;

    // Sets the rate (Hz) of the crossover and the detectors and clears all state.
    void prepare (double sampleRate) noexcept;

    // Clears the filter memory, the envelopes and the readout; the rate stays.
    void reset() noexcept;

    // Once per chunk: band count (1 … 4), split points (Hz, lowest first) and the punch of each of
    // the four bands in percent (−100 … 100, clamped).
    void setParameters (int bandCount, const float splitsHz[Crossover::maxSplits], const float punchPercent[maxBands]) noexcept;

    // In place on both channels; afterwards peakGainDb holds this call's readout.
    void process (float* left, float* right, int count) noexcept;
};
