/*
 * Collapses a third-octave curve into octave levels by averaging power, not decibels, so one loud
 * band weighs more than in a plain dB mean.
 */
#include "processor/OctavePowerMean.h"

#include <cmath>

std::array<float, octaveBandCount> octavePowerMeans (const BandCurve& curveDb, float floorDb)
{
    constexpr double octaveCentresHz[octaveBandCount] = { 31.5, 63, 125, 250, 500, 1000, 2000, 4000, 8000, 16000 };
    std::array<float, octaveBandCount> levels {};

    for (int k = 0; k < octaveBandCount; ++k)
    {
        double power = 0.0;
        int members = 0;

        for (int j = 0; j < bandCurveSize; ++j)
        {
            const double ratio = bandCentreHz (j) / octaveCentresHz[k];

            if (ratio > 0.7 && ratio < 1.42 && curveDb[(size_t) j] > floorDb)
            {
                power += std::pow (10.0, curveDb[(size_t) j] / 10.0);
                ++members;
            }
        }

        // Example: bands at -6 and -12 dB give powers 0.251 and 0.063, mean 0.157, so -8.0 dB
        // rather than -9.
        levels[(size_t) k] = members > 0 ? (float) (10.0 * std::log10 (power / members)) : 0.0f;
    }

    return levels;
}
