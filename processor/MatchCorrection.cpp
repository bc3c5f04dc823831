/*
 * Turns the reference and source curves into a correction per band: it takes the difference of the
 * normalised curves on bands that are measured and in range, then averages it with Gaussian
 * weights over those bands alone, so that excluded bands neither contribute nor receive a value.
 */
#include "processor/MatchCorrection.h"

#include "assistant/AssistantTargets.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr float lowestMeasuredDb = -100.0f;

    bool measured (float levelDb)
    {
        return std::isfinite (levelDb) && levelDb > lowestMeasuredDb;
    }
} // namespace

BandCurve matchCorrection (const BandCurve& referenceDb, const BandCurve& sourceDb,
                           float amountPercent, float smoothPercent, double sampleRate)
{
    const auto reference = normaliseCurve (referenceDb);
    const auto source = normaliseCurve (sourceDb);

    bool takesPart[bandCurveSize] {};
    double difference[bandCurveSize] {};

    for (int i = 0; i < bandCurveSize; ++i)
    {
        const auto centre = bandCentreHz (i);
        // The raw levels, not the normalised ones, decide whether a band counts as measured.
        takesPart[i] = measured (referenceDb[(size_t) i]) && measured (sourceDb[(size_t) i])
                       && centre >= matchLowestCorrectedHz && centre < 0.45 * sampleRate;

        if (takesPart[i])
            difference[i] = (double) reference[(size_t) i] - (double) source[(size_t) i];
    }

    // At smoothPercent 50, sigma is 0.5·2.6 + 0.4 = 1.7 bands.
    const double sigma = smoothPercent * 0.01 * 2.6 + 0.4;
    const double variance = sigma * sigma;
    const double amount = amountPercent * 0.01;

    BandCurve result {};

    for (int i = 0; i < bandCurveSize; ++i)
    {
        if (! takesPart[i])
            continue;

        double weighted = 0.0, weights = 0.0;

        for (int j = 0; j < bandCurveSize; ++j)
        {
            if (! takesPart[j])
                continue;

            const double w = std::exp (-(double) ((i - j) * (i - j)) / (2.0 * variance));
            weighted += difference[j] * w;
            weights += w;
        }

        // Dividing by the summed weights of the taking-part bands alone renormalises the kernel at
        // gaps and edges; weights is never zero, because band i itself adds weight 1.
        result[(size_t) i] = (float) std::clamp (amount * weighted / weights, (double) -matchCorrectionLimitDb, (double) matchCorrectionLimitDb);
    }

    return result;
}
