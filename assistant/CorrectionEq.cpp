/*
 * Plans the correction EQ greedily. The low cut's response at the band centres is first credited
 * against the wanted correction. Each round then finds the largest remaining deviation, sizes a
 * bell to it, subtracts that bell's response from the residual and adds it to the plan's response.
 * Planning ends after maxBells bells, or when no valid band exceeds the threshold.
 */
#include "assistant/CorrectionEq.h"

#include "dsp/EqBandSettings.h"
#include "dsp/FilterCore.h"

#include <algorithm>
#include <cmath>

using namespace CorrectionEqDesign;

namespace
{
    // The low cut counts as at most 3 dB of cut: where its response is -5 dB, only -3 dB is
    // credited against the wanted correction.
    constexpr float lowCutCreditDb = -3.0f;
    constexpr double uncorrectedBelowHz = 30.0;

    EqBandSettings designedBand (int type, float freqHz, float q)
    {
        EqBandSettings band;
        band.active = true;
        band.type = type;
        band.freqHz = freqHz;
        band.q = q;
        band.slopeIndex = slopeIndex;
        return band;
    }

    BandCurve responseAtBandCentres (const EqBandSettings& band, float gainDb, double sampleRate)
    {
        BandCurve response {};

        for (int i = 0; i < bandCurveSize; ++i)
            response[(size_t) i] = bandMagnitudeDb (band, gainDb, bandCentreHz (i), sampleRate);

        return response;
    }

    // The valid band from 2 up with the largest residual magnitude above the threshold; the lowest
    // band wins a tie. -1 when none qualifies.
    int findPeak (const BandCurve& residual, const BandFlags& valid)
    {
        int peak = -1;
        float largest = bellThresholdDb;

        // Starts at band 2. Because the comparison with the 0.8 dB threshold is strict, a residual
        // of exactly 0.8 places no bell.
        for (int i = 2; i < bandCurveSize; ++i)
        {
            if (valid[(size_t) i] && std::abs (residual[(size_t) i]) > largest)
            {
                largest = std::abs (residual[(size_t) i]);
                peak = i;
            }
        }

        return peak;
    }

    // Q of a bell as wide as the run of neighbours that share the peak's sign and exceed half of
    // it, at least two thirds of an octave.
    float bellQ (const BandCurve& residual, int peak)
    {
        const float m = residual[(size_t) peak];
        const float half = std::abs (m) / 2.0f;
        auto extends = [&] (int i) { return residual[(size_t) i] * m > 0.0f && std::abs (residual[(size_t) i]) > half; };

        int first = peak, last = peak;

        while (first > 0 && extends (first - 1))
            --first;

        while (last < bandCurveSize - 1 && extends (last + 1))
            ++last;

        // Examples: a run of three bands is one octave, giving ratio 2 and Q ≈ 1.41. A single band
        // is widened to 2/3 octave, giving Q ≈ 2.15. Six bands make two octaves, giving Q ≈ 0.67.
        const double widthOctaves = std::max ((last - first + 1) / 3.0, 2.0 / 3.0);
        const double ratio = std::pow (2.0, widthOctaves);
        return (float) std::clamp (std::sqrt (ratio) / (ratio - 1.0), 0.4, 3.0);
    }
} // namespace

CorrectionEq planCorrectionEq (const BandCurve& correctionDb, const BandFlags& valid, double sampleRate)
{
    CorrectionEq plan;
    plan.responseDb = responseAtBandCentres (designedBand (eqLowCut, lowCutHz, lowCutQ), 0.0f, sampleRate);

    BandCurve residual {};

    // Bands below 30 Hz start with a residual of zero.
    for (int i = 0; i < bandCurveSize; ++i)
        if (bandCentreHz (i) >= uncorrectedBelowHz)
            residual[(size_t) i] = correctionDb[(size_t) i] - std::max (plan.responseDb[(size_t) i], lowCutCreditDb);

    while ((int) plan.bells.size() < maxBells)
    {
        const int peak = findPeak (residual, valid);

        if (peak < 0)
            break;

        CorrectionBell bell;
        bell.freqHz = (float) bandCentreHz (peak);
        bell.q = bellQ (residual, peak);
        bell.gainDb = std::clamp (residual[(size_t) peak], -6.0f, 4.0f);
        plan.bells.push_back (bell);

        const auto response = responseAtBandCentres (designedBand (eqBell, bell.freqHz, bell.q), bell.gainDb, sampleRate);

        for (int i = 0; i < bandCurveSize; ++i)
        {
            // The bell's full response is removed, so the next peak is searched on what this bell
            // left, overlap included.
            residual[(size_t) i] -= response[(size_t) i];
            plan.responseDb[(size_t) i] += response[(size_t) i];
        }
    }

    return plan;
}
