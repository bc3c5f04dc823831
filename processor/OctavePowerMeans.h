#pragma once

#include "assistant/ToneTargets.h"
#include "dsp/BandCurve.h"

#include <array>
#include <limits>

/** A third-octave curve on the Tonbalance octave grid: each octave's level is the power mean
    10·log10(mean of 10^(L/10)) of the three bands around its centre (0.7 < band centre / octave
    centre < 1.42), counting only finite bands above floorDb; 0 dB where none counts. */
std::array<float, octaveBandCount> octavePowerMeans (const BandCurve& curveDb,
                                                     float floorDb = -std::numeric_limits<float>::infinity());
