#pragma once

#include "TruePeakDetector.h"

// Loudness of a stereo signal: K-weighting, 400 ms momentary and 3 s short-term loudness, gated
// integrated loudness, loudness range and the true-peak maximum. Gating statistics live in fixed
// histograms of 0.1 LU bins from −70 to +6 LUFS, so the meter runs for hours without allocating
// and can be read at any time. Plain value type; no method allocates. One thread at a time.
//
// Use: prepare (sampleRate) → process (…) any number of times → read the readouts; reset starts
// a new measurement. Non-finite input samples are measured as silence, so they never reach the
// readouts or the filter states.
struct LoudnessMeter
{
    static constexpr int ringBlocks = 30;     // 3 s of 100 ms blocks
    static constexpr int histogramBins = 760; // 0.1 LU bins from −70 to +6 LUFS

    // One biquad in transposed direct form II: y = b0·x + s1; s1 = b1·x − a1·y + s2; s2 = b2·x − a2·y.
    struct Biquad
    {
        double b0 = 0.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    };

    double sampleRate = 48000.0;
    // K-weighting: the high-frequency shelf, then the low-cut. All zero until prepare, so an
    // unprepared meter measures silence (its true peak still works).
    Biquad shelf;
    Biquad highPass;
    // [channel][stage: 0 shelf, 1 high-pass][s1, s2]
    double filterStates[2][2][2] = {};
    TruePeakDetector truePeakLeft;
    TruePeakDetector truePeakRight;

    int blockSize = 4800;     // samples per 100 ms block
    int samplesInBlock = 0;
    int blockCount = 0;       // blocks completed since reset
    int gatedBlockCount = 0;  // 400 ms gating blocks entered into the histogram since reset
    double blockSum = 0.0;    // sum of squared K-weighted samples of both channels in this block
    double blockEnergy[ringBlocks] = {}; // mean squares of the last 30 blocks, block b at b mod 30
    int histogram[histogramBins] = {};          // momentary loudness of the gating blocks
    int shortTermHistogram[histogramBins] = {}; // short-term loudness for the loudness range

    // Readouts, valid after any process call.
    float momentaryLufs = -120.0f;  // LUFS, −120 when nothing is measured
    float shortTermLufs = -120.0f;  // LUFS
    float integratedLufs = -120.0f; // LUFS
    float loudnessRange = 0.0f;     // LU, 0 when nothing is measured
    float truePeak = 0.0f;          // linear magnitude, largest detector output since reset

    // Designs the K-weighting for the rate, sizes the 100 ms block, then resets.
    void prepare (double newSampleRate) noexcept;

    // Starts a new measurement: clears states, ring, counters, histograms and detector histories
    // and sets the readouts to −120, −120, −120, 0, 0. Rate, block size and coefficients stay.
    void reset() noexcept;

    // Measures count samples of both channels. Both pointers must be valid (pass one buffer twice
    // for a mono source).
    void process (const float* left, const float* right, int count) noexcept;

    // Mean square of the last n blocks: the sum of the min(blockCount, n) most recent blocks
    // divided by n, 0 before the first block.
    double meanOfLastBlocks (int n) const noexcept;

private:
    void endBlock() noexcept;
    void updateIntegrated() noexcept;
    void updateLoudnessRange() noexcept;
};

// 10·log10(meanSquare) − 0.691 in LUFS for meanSquare > 0, else −120.
float meanSquareToLufs (double meanSquare) noexcept;
