#pragma once

#include "BandCurve.h"
#include "FilterCore.h"

// feedThirdOctaveBands with the exponential average as its update, energy → averaged (energy, y², c),
// as many band sections side by side as the processor's widest registers hold (up to four), the
// best form for this processor chosen at run time. Every lane runs the plain form's arithmetic,
// so energies and filter states equal feedThirdOctaveBands' bit for bit. Audio-thread safe, no
// allocation.
void feedThirdOctaveAveragesWide (const FilterStage stages[bandCurveSize], FilterState states[bandCurveSize],
                                  double energies[bandCurveSize], const double* mono, int n, double c) noexcept;
