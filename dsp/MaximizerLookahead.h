#pragma once

#include "TruePeakDetector.h"

#include <algorithm>
#include <cmath>

// The maximizer's look-ahead in samples: 1.5 ms, at least 8 samples. The processor reports
// it plus the alignment of the true-peak path (truePeakAlignmentSamples) as its latency.
inline int maximizerLookaheadSamples (double sampleRate)
{
    return std::max (8, (int) std::lround (0.0015 * sampleRate));
}

// The true-peak detector reports each sample's peak this many samples late; the maximizer delays
// its sample peaks and its audio by as much to match.
constexpr int truePeakAlignmentSamples = TruePeakDetector::delaySamples;
