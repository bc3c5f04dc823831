#pragma once

#include <algorithm>
#include <cmath>

// The maximizer's look-ahead in samples: 1.5 ms, at least 8 samples. The processor reports
// it plus the 6-sample alignment of the true-peak path as its latency.
inline int maximizerLookaheadSamples (double sampleRate)
{
    return std::max (8, (int) std::lround (0.0015 * sampleRate));
}

constexpr int truePeakAlignmentSamples = 6;
