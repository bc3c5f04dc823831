#pragma once

#include "assistant/ToneTargets.h"
#include "dsp/BandCurve.h"

#include <array>
#include <limits>

/** A third-octave curve on the Tonbalance octave grid (31.5 Hz … 16 kHz): per octave centre c,
    10·log10 of the mean power 10^(L/10) of the bands j with 0.7 < f_j / c < 1.42 (the three bands
    around it) whose level is above floorDb; 0 dB for an octave without such a band. */
std::array<float, octaveBandCount> octavePowerMeans (const BandCurve& curveDb,
                                                     float floorDb = -std::numeric_limits<float>::infinity());
