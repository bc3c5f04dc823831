#pragma once

#include <array>
#include <cmath>

// The common third-octave grid of analysers, target curves, Match-EQ and assistant:
// 31 levels in dB, band i centred at 1000 · 2^((i − 17)/3) Hz (i = 0 … 30, about 20 Hz to 20 kHz).
// Passed and returned by value. Levels at or below −130 dB mean "no data" where a consumer says so.
constexpr int bandCurveSize = 31;

using BandCurve = std::array<float, bandCurveSize>;

// Centre frequency of band i in Hz, computed in double each time it is needed
// (band 17 is exactly 1000 Hz, band 0 about 19.69 Hz, band 30 about 20.16 kHz).
inline double bandCentreHz (int bandIndex)
{
    return 1000.0 * std::pow (2.0, (bandIndex - 17) / 3.0);
}
