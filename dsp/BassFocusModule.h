#pragma once

#include "CosineGlide.h"
#include "Crossover.h"
#include "TransientDetector.h"

// The Bassfokus module: splits the signal into three crossover bands around the bass range
// between two edges, shapes the transients of the middle band with a TransientDetector scaled by
// the contrast, adds a static gain to it and leaves the bands below and above unchanged. The
// dispatch calls setParameters before every chunk, then process, and reads deviationDb.
//
// Plain value type; nothing allocates. Audio thread only.
struct BassFocusModule
{
    Crossover crossover;          // always three bands
    TransientDetector detector;   // on the middle band, stereo-linked; its gainDb is the current transient gain
    float contrast = 0.0f;        // −1 … 1
    CosineGlide bandGainDb;       // static gain of the middle band, dB, gliding over 20 ms to each new setting
    float deviationDb = 0.0f;     // readout: transient gain of largest magnitude in the last block, with its sign

    // Prepares the crossover and the detector for the rate (Hz) and clears the readout.
    void prepare (double sampleRate) noexcept;

    // Clears the crossover, the detector and the readout; the band's gain settles at its setting.
    void reset() noexcept;

    // Once per chunk: the lower and upper edge of the band (Hz; the band never collapses, see
    // bassFocusSplits), the contrast in percent (clamped to ±100) and the band's gain in dB.
    void setParameters (float lowEdgeHz, float highEdgeHz, float contrastPercent, float gainDb) noexcept;

    // Processes count samples of both channels in place.
    void process (float* left, float* right, int count) noexcept;
};

// The crossover split points for the edges: {min(lo, 0.8·hi), max(hi, 1.25·lo), 20000} Hz, so
// the focus band spans at least a ratio of 1.25 even when the edges cross. The third split is
// unused with three bands.
void bassFocusSplits (float lowEdgeHz, float highEdgeHz, float splits[Crossover::maxSplits]) noexcept;
