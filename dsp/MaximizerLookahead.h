#pragma once

#include "BandLimitFilter.h"
#include "TruePeakDetector.h"

#include <algorithm>
#include <cmath>

// The maximizer's look-ahead in samples: 1.5 ms, at least 8 samples.
inline int maximizerLookaheadSamples (double sampleRate)
{
    return std::max (8, (int) std::lround (0.0015 * sampleRate));
}

// The true-peak detector reports each sample's peak this many samples late; the maximizer delays
// its sample peaks and its audio by as much to match.
constexpr int truePeakAlignmentSamples = TruePeakDetector::delaySamples;

// The maximizer's whole delay, which the processor reports as its latency: the band limit, the
// true-peak alignment and the look-ahead. The same in every mode, on or off.
inline int maximizerLatencySamples (double sampleRate)
{
    return BandLimitFilter::delaySamples + truePeakAlignmentSamples + maximizerLookaheadSamples (sampleRate);
}
