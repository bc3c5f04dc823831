#include "TonalBalanceModule.h"

#include "MathConstants.h"
#include "SameBits.h"
#include "SectionBank.h"
#include "SnapGlide.h"

#include <algorithm>
#include <cmath>

namespace
{
using math_constants::pi;

// Damping of the analysis band-passes: a unity-peak band of about one octave.
constexpr double analysisDamping = 0.7072135785007072;
constexpr double bellQ = 1.0;

constexpr float maxCutDb = -6.0f;
constexpr float maxBoostDb = 3.0f;
constexpr float silenceDb = -85.0f;     // below this reference level the correction fades out
constexpr float bandFloorDb = -100.0f;  // a band this quiet gets no correction of its own
// Share of the way to the wanted gain per update at 48 kHz (a time constant of about 13 ms); at
// other rates the share per 32-sample update follows, so the bells move as fast at every rate.
constexpr float correctionStep = 0.05f;
constexpr double correctionStepRate = 48000.0;
// Amount and tilt glide with this time constant; within the snap distances they arrive.
constexpr double settingsGlideSeconds = 0.08;
constexpr double amountSnap = 1.0e-4;
constexpr double tiltSnapDbPerOctave = 1.0e-4;
// After amount and tilt arrive the corrections still move for a while: fine updates go on so long.
constexpr double fineAfterSeconds = 0.1;

// The share per update of n samples for a glide whose share per updateInterval samples is share.
float shareFor (int n, float share) noexcept
{
    return (float) (1.0 - std::pow (1.0 - (double) share, (double) n / TonalBalanceModule::updateInterval));
}

// The presence bands (1 kHz … 8 kHz) may boost further when clarity is raised.
constexpr int firstPresenceBand = 5;
constexpr int lastPresenceBand = 8;

constexpr double speedTimesMs[] = { 3000.0, 900.0, 250.0 };

float meanOfReferenceBands (const float* values) noexcept
{
    float sum = 0.0f;
    for (int b = TonalBalanceModule::firstReferenceBand; b <= TonalBalanceModule::lastReferenceBand; ++b)
        sum += values[b];
    return sum / (float) (TonalBalanceModule::lastReferenceBand - TonalBalanceModule::firstReferenceBand + 1);
}
} // namespace

double tonalBalanceMeanSquareCoef (int speedIndex, double sampleRate) noexcept
{
    const double timeMs = speedTimesMs[std::clamp (speedIndex, 0, 2)];
    return std::exp (-1.0 / (std::max (timeMs, 0.01) * 0.001 * sampleRate));
}

void tonalBalanceTargetShape (const float (&targetLevelsDb)[TonalBalanceModule::bandCount], float tiltDbPerOctave,
                              float (&shapeDb)[TonalBalanceModule::bandCount]) noexcept
{
    constexpr int pivotBand = 5; // 1 kHz
    float tilted[TonalBalanceModule::bandCount];
    for (int b = 0; b < TonalBalanceModule::bandCount; ++b)
        tilted[b] = targetLevelsDb[b] + tiltDbPerOctave * (float) (b - pivotBand);

    const float mean = meanOfReferenceBands (tilted);
    for (int b = 0; b < TonalBalanceModule::bandCount; ++b)
        shapeDb[b] = tilted[b] - mean;
}

void TonalBalanceModule::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    correctionShare = (float) (1.0 - std::pow (1.0 - (double) correctionStep, correctionStepRate / sampleRate));
    settingsShare = (float) (1.0 - std::exp (-(double) updateInterval / (settingsGlideSeconds * sampleRate)));
    fineCorrectionShare = shareFor (fineUpdateInterval, correctionShare);
    fineSettingsShare = shareFor (fineUpdateInterval, settingsShare);
    for (int b = 0; b < bandCount; ++b)
    {
        const double f = std::min (std::max (octaveCentresHz[b], 5.0), 0.49 * sampleRate);
        FilterCascade band;
        band.addSvfStage (std::tan (pi * f / sampleRate), analysisDamping, 0.0, analysisDamping, 0.0);
        analysisStages[b] = band.stages[0];
        analysisCorrectionDb[b] = analysisStages[b].bandEnergyCorrectionDb (octaveCentresHz[b], 1.0, sampleRate);
        correctionBells[b] = FilterStage {};
    }
    reset();
    prepared = true;
}

void TonalBalanceModule::reset() noexcept
{
    for (int b = 0; b < bandCount; ++b)
    {
        analysisStates[b] = {};
        correctionStates[b] = {};
        meanSquare[b] = 0.0;
        correctionDb[b] = 0.0f;
    }
    sampleCounter = 0;
    fineSamplesLeft = 0;
    settingsFresh = true;
}

void TonalBalanceModule::setSettings (float amountPercent, float clarityPercent, int speedIndex, float tiltDbPerOctave,
                                      const float (&targetLevelsDb)[bandCount]) noexcept
{
    amount = std::clamp (amountPercent * 0.01f, 0.0f, 1.0f);
    clarity = std::clamp (clarityPercent * 0.01f, 0.0f, 1.0f);
    meanSquareCoef = tonalBalanceMeanSquareCoef (speedIndex, sampleRate);
    tilt = tiltDbPerOctave;
    std::copy (std::begin (targetLevelsDb), std::end (targetLevelsDb), std::begin (untiltedTargetDb));
    tonalBalanceTargetShape (targetLevelsDb, tiltDbPerOctave, targetDb);
    if (settingsFresh)
    {
        amountNow = amount;
        tiltNow = tilt;
        settingsFresh = false;
    }
}

void TonalBalanceModule::glideAmountAndTilt (float (&shapeDb)[bandCount], bool fine) noexcept
{
    const double share = fine ? fineSettingsShare : settingsShare;
    glideTowards (amountNow, amount, share, amountSnap);
    glideTowards (tiltNow, tilt, share, tiltSnapDbPerOctave);

    if (tiltNow == (double) tilt)
        std::copy (std::begin (targetDb), std::end (targetDb), std::begin (shapeDb));
    else
        tonalBalanceTargetShape (untiltedTargetDb, (float) tiltNow, shapeDb);
}

void TonalBalanceModule::process (float* left, float* right, int count) noexcept
{
    if (! prepared)
        return;

    // Per sample the analysis comes first, then (every 32 samples) the correction update, then the
    // bells. The analysis reads only the input, so it runs ahead over the samples up to the next
    // update, and the bells then run over every sample that uses the same design at once.
    int bellsDone = 0; // samples whose bells have run
    for (int i = 0; i < count;)
    {
        if (! (amountNow == (double) amount && tiltNow == (double) tilt))
            fineSamplesLeft = (int) (fineAfterSeconds * sampleRate);
        const bool fine = fineSamplesLeft > 0;
        const int interval = fine ? fineUpdateInterval : updateInterval;
        const int n = std::min (std::max (interval - sampleCounter % interval, 1), count - i);
        analyse (left + i, right + i, n);
        sampleCounter += n;
        i += n;
        fineSamplesLeft = std::max (0, fineSamplesLeft - n);

        if (sampleCounter % interval == 0 || sampleCounter >= updateInterval)
        {
            // The update comes at sample i − 1, whose bells already use the new design.
            runBells (left + bellsDone, right + bellsDone, i - 1 - bellsDone);
            bellsDone = i - 1;
            if (sampleCounter >= updateInterval)
                sampleCounter = 0;
            updateCorrection (fine);
        }
    }
    runBells (left + bellsDone, right + bellsDone, count - bellsDone);
}

void TonalBalanceModule::analyse (const float* left, const float* right, int count) noexcept
{
    const double c = meanSquareCoef;
    double mono[updateInterval];
    for (int start = 0; start < count; start += updateInterval)
    {
        const int n = std::min (updateInterval, count - start);
        for (int i = 0; i < n; ++i)
            mono[i] = ((double) left[start + i] + (double) right[start + i]) * 0.5;
        feedSectionBank (analysisStages, analysisStates, meanSquare, bandCount, mono, n, BankFold::meanSquare, c);
    }
}

void TonalBalanceModule::runBells (float* left, float* right, int count) noexcept
{
    const FilterStage* sections[bandCount];
    StereoFilterState* states[bandCount];
    int used = 0;
    for (int b = 0; b < bandCount; ++b)
        if (! (std::fabs (correctionDb[b]) < 0.01f))
        {
            sections[used] = &correctionBells[b];
            states[used] = &correctionStates[b];
            ++used;
        }

    processSeriesStereo (sections, states, used, count, [left, right] (int i) { return DoublePair::of (left[i], right[i]); },
                         [left, right] (int i, DoublePair y)
                         {
                             left[i] = (float) y.first();
                             right[i] = (float) y.second();
                         });
}

void TonalBalanceModule::updateCorrection (bool fine) noexcept
{
    float level[bandCount];
    for (int b = 0; b < bandCount; ++b)
        level[b] = (float) (10.0 * std::log10 (std::max (meanSquare[b], 1e-14))) - analysisCorrectionDb[b];

    const float reference = meanOfReferenceBands (level);
    float shapeDb[bandCount];
    glideAmountAndTilt (shapeDb, fine);
    const bool silent = reference < silenceDb;

    EqBandSettings bell;
    bell.active = false;
    bell.type = eqBell;
    bell.q = (float) bellQ;
    bell.slopeIndex = 1;

    // The bells sit on fixed frequencies: their tangent is taken once per rate.
    if (! (prewarpsTaken && sameBits (prewarpSampleRate, sampleRate)))
    {
        for (int b = 0; b < bandCount; ++b)
        {
            bell.freqHz = (float) std::min (octaveCentresHz[b], 0.45 * sampleRate);
            bellPrewarps[b] = bandPrewarp (bell, sampleRate);
        }
        prewarpSampleRate = sampleRate;
        prewarpsTaken = true;
    }

    for (int b = 0; b < bandCount; ++b)
    {
        deviationDb[b] = level[b] - reference;
        const float error = deviationDb[b] - shapeDb[b];

        // Silence, or a band too quiet to measure, wants no correction at all (also none from
        // clarity), so the bells fade out instead of lifting the noise floor.
        const bool measured = ! silent && level[b] >= bandFloorDb;
        float want = measured ? -error * (float) amountNow : 0.0f;
        float maxBoost = maxBoostDb;
        if (measured && b >= firstPresenceBand && b <= lastPresenceBand && error < 0.0f)
        {
            // A presence band below its target may be lifted further, by up to 3 dB more.
            maxBoost = maxBoostDb + 3.0f * clarity;
            want += std::min (-error, 3.0f) * clarity * 0.8f;
        }

        want = std::clamp (want, maxCutDb, maxBoost);
        correctionDb[b] += (fine ? fineCorrectionShare : correctionShare) * (want - correctionDb[b]);

        bell.freqHz = (float) std::min (octaveCentresHz[b], 0.45 * sampleRate);
        correctionBells[b] = designBandPrewarped (bell, correctionDb[b], bellPrewarps[b]).stages[0];
    }
}
