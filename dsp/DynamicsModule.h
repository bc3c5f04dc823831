#pragma once

#include "CosineGlide.h"
#include "Crossover.h"

// The Dynamik module: a stereo-linked multiband compressor with one to four bands of its own
// crossover, a 6 dB knee, per-band threshold, ratio, attack, release and make-up, and a dry/wet
// mix against the crossover sum (gliding sample by sample, so moving it never steps). The
// dispatch calls setParameters at the start of every control period, process on every chunk, and
// reads gainReductionDb afterwards.
//
// Plain value type; nothing allocates. Audio thread only.

// One band's settings as the module receives them.
struct DynamicsBandParams
{
    float thresholdDb = -18.0f; // dB
    float ratio = 2.0f;         // :1; 1 or below compresses nothing
    float attackMs = 20.0f;     // ms, 0 is taken as 0.01
    float releaseMs = 150.0f;   // ms, 0 is taken as 0.01
    float makeupDb = 0.0f;      // dB
};

// One band's detector and gain state.
struct DynamicsBand
{
    double sampleRate = 48000.0;
    double envelope = 0.0;        // smoothed squared peak of the band (linear power)
    double envelopeCoef = 0.99;   // detector smoothing, 5 ms once prepared
    float thresholdDb = -18.0f, ratio = 2.0f, attackMs = 20.0f, releaseMs = 150.0f, makeupDb = 0.0f;
    float gainDb = 0.0f;          // smoothed gain before make-up, <= 0 dB
    float attackCoef = 0.99f, releaseCoef = 0.999f; // gain smoothing per sample
};

struct DynamicsModule
{
    static constexpr int maxBands = Crossover::maxBands;

    Crossover crossover;
    DynamicsBand bands[maxBands];
    float gainReductionDb[maxBands] {}; // readout: lowest band gain of the last block (dB), 0 above the band count
    CosineGlide makeupDb[maxBands];     // dB, gliding over 20 ms to each new setting
    float mix = 1.0f;                   // 0 (crossover sum) … 1 (compressed), as set
    double mixNow = 1.0;                // the mix as the samples use it, gliding to mix over 20 ms
    bool mixFresh = true;               // the next setParameters places mixNow at its mix at once

    // Prepares crossover and bands for the rate (Hz) and clears envelopes and gains.
    void prepare (double sampleRate) noexcept;

    // Clears the crossover, envelopes and gains; the make-up gains settle at their settings and
    // the mix at the next one set.
    void reset() noexcept;

    // Once per chunk: band count (clamped to 1 … 4), the three split points (Hz, gliding), the
    // settings of all four bands and the mix in percent (clamped to 0 … 100).
    void setParameters (int bandCount, const float splits[Crossover::maxSplits],
                        const DynamicsBandParams params[maxBands], float mixPercent) noexcept;

    // Compresses count samples of both channels in place.
    void process (float* left, float* right, int count) noexcept;
};

// The static gain in dB for a level overDb above the threshold: 0 below the 6 dB knee,
// (1/ratio − 1)·over above it and a quadratic blend inside it. Ratios below 1 count as 1.
float compressorGainDb (float overDb, float ratio) noexcept;
