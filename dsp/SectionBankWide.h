#pragma once

#include "BandCurve.h"
#include "FilterCore.h"

// Banks of independent state-variable sections fed the same mono input (feedSectionBank in
// StereoFilter.h), as many sections side by side as the processor's widest registers hold (up to
// four), the best form chosen at run time, each folding its output into a running value with one
// of the updates below. Every lane runs the plain form's arithmetic, so values and filter states
// equal feedSectionBank's with the same update bit for bit. Audio-thread safe, no allocation.

// One step of the exponential average towards x with coefficient c (double or wider lanes).
template <typename T>
inline T averaged (T average, T x, double c) noexcept
{
    return (average - x) * c + x;
}

// One step of a running mean square of y with coefficient c.
template <typename T>
inline T meanSquareStep (T average, T y, double c) noexcept
{
    return c * average + (1.0 - c) * y * y;
}

// The third-octave bank (see feedThirdOctaveBands) with energy → averaged (energy, y², c).
void feedThirdOctaveAveragesWide (const FilterStage stages[bandCurveSize], FilterState states[bandCurveSize],
                                  double energies[bandCurveSize], const double* mono, int n, double c) noexcept;

// bandCount sections (at most 32) with value → meanSquareStep (value, y, c).
void feedMeanSquaresWide (const FilterStage* stages, FilterState* states, double* values, int bandCount, const double* mono, int n,
                          double c) noexcept;
