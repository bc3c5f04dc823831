/*
 * A bank of fixed-frequency bells whose gains are fitted, eased and applied in three steps.
 * fitMatchEqGains finds on its own the gains whose summed responses follow a target curve.
 * easeTowards moves the eased gains towards the published targets once per chunk and redesigns a
 * bell only when its gain has drifted past a threshold from its last design. process then runs
 * only the bells that are both within the rate's range and audibly away from 0 dB.
 */
#include "MatchEqModule.h"

#include <algorithm>
#include <cmath>

namespace
{
// Bound on every fitted gain, in both directions.
constexpr float fitMaxGainDb = 18.0f;
constexpr int fitPasses = 6;
constexpr double fitStep = 0.6;
// Bells this close to 0 dB are left out of the summed response, which spares their design.
constexpr float fitContributionThresholdDb = 0.001f;

FilterStage designBell (int bell, float gainDb, double sampleRate) noexcept
{
    // The bell is one section: the first stage of the designed cascade.
    return designBand (matchBellSettings (bell, sampleRate), gainDb, sampleRate).stages[0];
}
} // namespace

double matchBellFrequencyHz (int bell, double sampleRate) noexcept
{
    // At 44.1 kHz the cap is 19845 Hz.
    return std::min (bandCentreHz (bell), 0.45 * sampleRate);
}

bool matchBellIsApplied (int bell, double sampleRate) noexcept
{
    return bandCentreHz (bell) <= 0.45 * sampleRate;
}

EqBandSettings matchBellSettings (int bell, double sampleRate) noexcept
{
    EqBandSettings settings;
    settings.active = false;
    settings.type = eqBell;
    settings.freqHz = (float) matchBellFrequencyHz (bell, sampleRate);
    settings.gainDb = 0.0f;
    settings.q = MatchEqModule::bellQ;
    settings.slopeIndex = 1;
    return settings;
}

void MatchEqModule::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    for (int i = 0; i < bellCount; ++i)
    {
        bells[i] = FilterStage {};
        // No eased gain can lie within the redesign threshold of 1000 dB, so the next easeTowards
        // redesigns every bell.
        designedGainDb[i] = redesignAllSentinelDb;
    }
    gainsFresh = true;
    reset();
}

void MatchEqModule::reset() noexcept
{
    for (StereoFilterState& state : states)
        state = StereoFilterState {};
}

int MatchEqModule::easeTowards (const float targetDb[bellCount]) noexcept
{
    int redesigned = 0;
    for (int i = 0; i < bellCount; ++i)
    {
        // From 0 dB towards 10 dB the eased gain runs 2, 3.6, 4.88 … over successive chunks.
        gainDb[i] = gainsFresh ? targetDb[i] : gainDb[i] + (targetDb[i] - gainDb[i]) * easingPerChunk;
        // Measured against the last design, not the last chunk, so many small steps still add up
        // to a redesign.
        if (std::abs (gainDb[i] - designedGainDb[i]) > redesignThresholdDb)
        {
            designedGainDb[i] = gainDb[i];
            bells[i] = designBell (i, gainDb[i], sampleRate);
            ++redesigned;
        }
    }
    gainsFresh = false;
    return redesigned;
}

void MatchEqModule::process (float* left, float* right, int count) noexcept
{
    // The bells in use are gathered once per call; the per-sample work then runs only those.
    const FilterStage* sections[bellCount];
    StereoFilterState* sectionStates[bellCount];
    int appliedCount = 0;
    for (int i = 0; i < bellCount; ++i)
        if (std::abs (designedGainDb[i]) >= activeThresholdDb && matchBellIsApplied (i, sampleRate))
        {
            sections[appliedCount] = &bells[i];
            sectionStates[appliedCount] = &states[i];
            ++appliedCount;
        }

    // No bell in use: the audio and the filter states stay as they are.
    if (appliedCount == 0)
        return;

    processSeriesStereo (sections, sectionStates, appliedCount, count,
                         [left, right] (int n) { return DoublePair::of (left[n], right[n]); },
                         [left, right] (int n, DoublePair y)
                         {
                             left[n] = (float) y.first();
                             right[n] = (float) y.second();
                         });
}

BandCurve fitMatchEqGains (const BandCurve& targetDb, double sampleRate) noexcept
{
    BandCurve gains {};
    bool applied[bandCurveSize];
    double evaluationHz[bandCurveSize];
    for (int i = 0; i < bandCurveSize; ++i)
    {
        applied[i] = matchBellIsApplied (i, sampleRate);
        // The target itself is the starting guess; bells never applied stay at 0 dB.
        gains[i] = applied[i] ? targetDb[i] : 0.0f;
        evaluationHz[i] = std::min (bandCentreHz (i), 0.4999 * sampleRate);
    }

    for (int pass = 0; pass < fitPasses; ++pass)
    {
        for (int i = 0; i < bandCurveSize; ++i)
        {
            if (! applied[i])
                continue;

            // Gauss-Seidel: gains updated earlier in this pass count at once.
            double sumDb = 0.0;
            for (int j = 0; j < bandCurveSize; ++j)
            {
                if (! applied[j] || std::abs (gains[j]) <= fitContributionThresholdDb)
                    continue;
                const FilterCascade bell = designBand (matchBellSettings (j, sampleRate), gains[j], sampleRate);
                // The bells run in series, so their dB responses at band i add up; every
                // contributing bell is designed again for each band.
                sumDb += 20.0 * std::log10 (std::abs (bell.response (evaluationHz[i], sampleRate)));
            }

            // For example gain 5 dB, target 6 dB and summed response 4 dB give 5 + 0.6·2 = 6.2 dB.
            const double corrected = gains[i] + fitStep * (targetDb[i] - sumDb);
            gains[i] = (float) std::clamp (corrected, (double) -fitMaxGainDb, (double) fitMaxGainDb);
        }
    }
    return gains;
}
