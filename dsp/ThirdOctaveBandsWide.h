#pragma once

#include "BandCurve.h"
#include "FilterCore.h"

// feedThirdOctaveBands with the exponential average as its update, energy → (energy − y²)·c + y²,
// four band sections side by side in one 256-bit AVX register instead of two. Each lane runs the
// same separate multiplies and adds (AVX without FMA), so energies and filter states equal the
// two-lane form's bit for bit. Compiled for AVX on its own; call it only where
// seriesStereoWideAvailable() says the processor has AVX. Audio-thread safe, no allocation.
void feedThirdOctaveAveragesWide (const FilterStage stages[bandCurveSize], FilterState states[bandCurveSize],
                                  double energies[bandCurveSize], const double* mono, int n, double c) noexcept;
