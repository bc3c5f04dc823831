/*
 * Collapses a third-octave curve into octave levels by power averaging, taking the octave centres
 * from TonalBalanceModule.
 */
#include "processor/OctavePowerMeans.h"

#include "dsp/TonalBalanceModule.h"

#include <cmath>

std::array<float, octaveBandCount> octavePowerMeans (const BandCurve& curveDb, float floorDb)
{
    std::array<float, octaveBandCount> levels {};

    for (int k = 0; k < octaveBandCount; ++k)
    {
        double power = 0.0;
        int count = 0;

        for (int j = 0; j < bandCurveSize; ++j)
        {
            const double ratio = bandCentreHz (j) / TonalBalanceModule::octaveCentresHz[k];
            const float level = curveDb[(size_t) j];

            // isfinite keeps an infinite level from making the mean infinite; a NaN would fail the
            // comparison with floorDb anyway.
            if (ratio > 0.7 && ratio < 1.42 && std::isfinite (level) && level > floorDb)
            {
                power += std::pow (10.0, level / 10.0);
                ++count;
            }
        }

        levels[(size_t) k] = count > 0 ? (float) (10.0 * std::log10 (power / count)) : 0.0f;
    }

    return levels;
}
