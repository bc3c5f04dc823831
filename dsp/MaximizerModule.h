#pragma once

#include "BandLimitFilter.h"
#include "MaximizerLookahead.h"
#include "SlidingMinimum.h"
#include "TransientDetector.h"
#include "TruePeakDetector.h"

#include <cstdint>
#include <vector>

// The settings of the maximizer as the processor reads them from the parameters, once per chunk.
struct MaximizerParams
{
    float gainDb = 0.0f;            // input gain, dB (0 … 24)
    float ceilingDb = -1.0f;        // output ceiling, dBFS; anything above 0 is taken as 0
    float character = 5.0f;         // 0 … 10: release from 3 ms to 600 ms (before the mode's multiplier)
    float transientsPercent = 0.0f; // transient emphasis, 0 … 100 %
    float linkPercent = 100.0f;     // stereo link, 0 … 100 %
    int mode = 1;                   // 0 Transparent, 1 Ausgewogen, 2 Druckvoll, 3 Clipper (clamped)
    bool truePeak = true;           // detect inter-sample peaks as well as sample peaks
    bool on = true;                 // off: only the look-ahead delay, no gain, no limiting
};

// The per-channel state of the maximizer.
struct MaximizerChannel
{
    std::vector<float> delayLine;      // look-ahead delay, lookahead + 24 samples
    SlidingMinimum window;             // minimum required gain over lookahead + 1 samples
    std::vector<float> averageRing;    // the last lookahead + 1 smoothed gains
    float recent[truePeakAlignmentSamples] = {}; // the last 24 pre-limiter samples
    double gain = 1.0;                 // smoothed gain before the moving average
    double averageSum = 0.0;           // sum of averageRing
    // Both reconstructions the ceiling must hold on, each 24 samples behind its input, like
    // recent: the full-band one and the one delivery meters make.
    TruePeakDetector sharpDetector { TruePeakKernel::sharp };
    TruePeakDetector deliveryDetector { TruePeakKernel::delivery };
    float previousInterval = 0.0f;     // the detectors' estimate for the interval before the present one
    TransientDetector transientDetector;
    BandLimitFilter bandLimit;         // keeps the signal out of the top percent of the band
};

// The final look-ahead brickwall limiter: input gain, optional transient emphasis, a saturating
// clipper whose knee depends on the mode, in true-peak mode a band limit that keeps the signal out
// of the last percent below the Nyquist frequency wherever what lies there could reach the ceiling
// between the samples, a sample-peak or true-peak detector (the continuous signal between the
// samples, on a full-band reconstruction and on the one delivery meters make), stereo link, a
// sliding minimum over the look-ahead, a release that depends on the character and the depth of
// the reduction, a moving average of the gain and a final clamp to the ceiling.
//
// The output is the input delayed by maximizerLatencySamples (the band limit's 32 samples, the
// true-peak alignment's 24 and the look-ahead), whether the module is on or off, so the latency
// never changes. Without reduction it is exactly that delay once its glides have settled, except
// in true-peak mode while the band limit is engaged: while samples come within 12 dB of the
// ceiling, or that last percent carries more than −30 dB of the ceiling, and for a second after.
// Input samples that are not finite are taken as silence; while on, no output sample leaves the
// ceiling.
//
// prepare and destroyChannels allocate or free; reset and process do not. Until prepare, process
// passes the audio unchanged. Audio thread only.
struct MaximizerModule
{
    double sampleRate = 48000.0;
    int lookahead = 72;           // samples (1.5 ms, at least 8)
    int delayLength = 96;         // lookahead + 24 (the band limit delays before it)
    std::int64_t sampleIndex = 0; // samples processed since prepare or reset
    // Smoothed linear input gain; below 0 until the first block sets it, so that a bounce starts at
    // the set gain instead of fading in. Double, so that its glide really arrives: in float a step
    // of 0.2 % of the remaining distance rounds to nothing 0.00026 dB short of the target.
    double inputGain = -1.0;
    double ceilingNow = -1.0;        // smoothed linear ceiling; below 0 until the first block sets it
    double transientWeightNow = 0.0; // smoothed weight of the transient emphasis (0 … 0.6)
    double bandWeightNow = 0.0;      // 1: the band-limited signal, 0: the plain delay
    int bandHoldSamples = 0;         // how much longer the band limit stays engaged
    float gainReductionDb = 0.0f; // smallest gain of the last block, dB (−60 … 0)
    MaximizerChannel channels[2];

    // Sizes the delay, the window and the average for the rate, then resets.
    void prepare (double newSampleRate);

    // Clears delays, windows, averages, detectors and gains; the sizes stay.
    void reset() noexcept;

    // Frees the channels' buffers; process passes audio unchanged until the next prepare.
    void destroyChannels();

    bool isPrepared() const noexcept { return ! channels[0].delayLine.empty(); }

    // Processes both channels in place and returns the block's gain reduction in dB (−60 … 0,
    // 0 for an empty block or before prepare), also kept in gainReductionDb.
    float process (float* left, float* right, int count, const MaximizerParams& params) noexcept;
};

// The release time in ms for a character (0 … 10) and mode: 3 ms · 200^(character/10) times the
// mode's multiplier {1.6, 1.0, 0.45, 0.12}.
double maximizerReleaseMs (float character, int mode) noexcept;

// The saturating clipper: unchanged up to clipStart, then a tanh curve towards knee (knee > clipStart).
double maximizerSoftClip (double x, double clipStart, double knee) noexcept;
