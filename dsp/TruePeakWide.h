#pragma once

#include <cmath>

// The true-peak detector's phase sums, written once: the plain form takes one sample's four phases
// in turn, the wide form as many samples of one phase side by side as the processor's widest
// registers hold (the best form chosen at run time). Every lane sums its taps in the same order
// with separate multiplies and adds, so each phase sum, and each maximum (NaN sums count as 0),
// equals the plain form's bit for bit; so does each interval estimate (below), whose steps are
// single IEEE operations in the same order in both forms.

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

// The largest magnitude of the continuous signal over one sample interval, from five points a
// quarter of a sample apart (y0 and y4 the samples at its ends, y1 … y3 the phases between): each
// inner point's parabola through it and its neighbours, where the parabola bends back towards
// zero and its vertex lies within one point of it, adds the rise from that point to the vertex.
// Between the quarter points the signal can rise by up to 0.7 dB near the Nyquist frequency; the
// vertex of the parabola finds that rise to within 0.09 dB (a sine at 49 % of the rate; 0.005 dB
// at a quarter of it). Finite inputs.
inline float truePeakOfInterval (const float y[5]) noexcept
{
    float peak = std::fmax (std::fabs (y[0]), std::fabs (y[4]));
    for (int p = 1; p < 4; ++p)
    {
        const float curve = (y[p - 1] + y[p + 1]) - (y[p] + y[p]);
        const float slope = (y[p + 1] - y[p - 1]) * 0.5f;
        const float bent = y[p] > 0.0f ? -curve : curve; // > 0: bends back towards zero
        float candidate = std::fabs (y[p]);
        if (bent > 0.0f && std::fabs (slope) <= bent)
            candidate = candidate + (slope * slope) / (bent + bent);
        peak = std::fmax (peak, candidate);
    }
    return peak;
}

// The interval estimate from the sample delay samples before newest to the one after it, given
// the 47 samples before newest.
inline float truePeakIntervalOfOneSample (const float tapCoefficients[truePeakTaps][truePeakPhases], const float* newest, int delay) noexcept
{
    float y[5];
    y[0] = newest[-delay];
    y[4] = newest[1 - delay];
    for (int p = 1; p < truePeakPhases; ++p)
        y[p] = truePeakPhaseSum<float> (tapCoefficients, p, [newest] (int i) { return newest[-i]; });
    return truePeakOfInterval (y);
}

// window holds taps − 1 = 47 samples of history and then n new samples. For each new sample j
// the largest phase magnitude goes to peaks[j] when peaks is not null; returns the largest over
// all of them (0 for n <= 0). tapCoefficients[i][p]: tap i of phase p.
float truePeakRunWide (const float tapCoefficients[truePeakTaps][truePeakPhases], const float* window, int n, float* peaks) noexcept;

// As truePeakRunWide, but writes each new sample's interval estimate (truePeakIntervalOfOneSample
// with the given delay) to peaks[j]; peaks must not be null.
void truePeakIntervalRunWide (const float tapCoefficients[truePeakTaps][truePeakPhases], const float* window, int n, int delay, float* peaks) noexcept;
