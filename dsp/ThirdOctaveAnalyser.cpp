/*
 * Designs the band sections for the rate, feeds a mono mix through them in 64-sample stack chunks,
 * and sums each band's squared output. Levels then turn these sums into corrected mean levels in
 * dB. prepare must run first to get real bands, and reset starts a new sum.
 */
#include "ThirdOctaveAnalyser.h"

#include "SectionBank.h"
#include "ThirdOctaveBands.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float unmeasuredLevelDb = -140.0f;
constexpr int chunkLength = 64;
} // namespace

void ThirdOctaveAnalyser::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    designThirdOctaveBands (sampleRate, bandStages, bandCorrectionDb);
    reset();
}

void ThirdOctaveAnalyser::reset() noexcept
{
    std::fill (std::begin (bandStates), std::end (bandStates), FilterState {});
    std::fill (std::begin (bandEnergy), std::end (bandEnergy), 0.0);
    sampleCount = 0;
}

void ThirdOctaveAnalyser::process (const float* left, const float* right, int count) noexcept
{
    // The mono input is formed once per short chunk on the stack, then runs through the bands.
    double mono[chunkLength];
    for (int start = 0; start < count; start += chunkLength)
    {
        // For count 150 the chunks are 64, 64 and 22 samples long.
        const int n = std::min (chunkLength, count - start);
        for (int i = 0; i < n; ++i)
            mono[i] = right != nullptr ? ((double) left[start + i] + (double) right[start + i]) * 0.5
                                       : (double) left[start + i];

        feedSectionBank (bandStages, bandStates, bandEnergy, bandCurveSize, mono, n, BankFold::sumOfSquares);
    }
    // A negative count runs no chunk and leaves the sample count unchanged.
    if (count > 0)
        sampleCount += count;
}

BandCurve ThirdOctaveAnalyser::getBandLevelsDb() const noexcept
{
    BandCurve levels;
    for (int b = 0; b < bandCurveSize; ++b)
    {
        // The 1e-14 floor keeps log10 finite for a band with no energy, giving −140 dB before the
        // correction is subtracted.
        if (bandCentreHz (b) < 0.45 * sampleRate && sampleCount > 0)
            levels[(size_t) b] = (float) (10.0 * std::log10 (std::max (bandEnergy[b] / (double) sampleCount, 1e-14))
                                          - bandCorrectionDb[b]);
        else
            levels[(size_t) b] = unmeasuredLevelDb;
    }
    return levels;
}
