#pragma once

#include <cmath>

// The true-peak detector's phase sums, written once: the plain form takes one sample's four phases
// in turn, the wide form as many samples of one phase side by side as the processor's widest
// registers hold (the best form chosen at run time). Every lane sums its taps in the same order
// with separate multiplies and adds, so each phase sum, and each maximum (NaN sums count as 0),
// equals the plain form's bit for bit.

// The detector's kernel: four phases of 48 taps.
constexpr int truePeakPhases = 4;
constexpr int truePeakTaps = 48;

// Phase p's sum over the taps, tap i times read (i), the sample i places before the newest.
// T is float, or lanes of samples side by side.
template <typename T, typename Read>
inline T truePeakPhaseSum (const float tapCoefficients[truePeakTaps][truePeakPhases], int p, Read&& read) noexcept
{
    T y = tapCoefficients[0][p] * read (0);
    for (int i = 1; i < truePeakTaps; ++i)
        y = y + tapCoefficients[i][p] * read (i);
    return y;
}

// The largest phase magnitude at the sample newest points to, given the 47 before it.
inline float truePeakOfOneSample (const float tapCoefficients[truePeakTaps][truePeakPhases], const float* newest) noexcept
{
    float peak = 0.0f;
    for (int p = 0; p < truePeakPhases; ++p)
        peak = std::fmax (peak, std::fabs (truePeakPhaseSum<float> (tapCoefficients, p, [newest] (int i) { return newest[-i]; })));
    return peak;
}

// window holds taps − 1 = 47 samples of history and then n new samples. For each new sample j
// the largest phase magnitude goes to peaks[j] when peaks is not null; returns the largest over
// all of them (0 for n <= 0). tapCoefficients[i][p]: tap i of phase p.
float truePeakRunWide (const float tapCoefficients[truePeakTaps][truePeakPhases], const float* window, int n, float* peaks) noexcept;
