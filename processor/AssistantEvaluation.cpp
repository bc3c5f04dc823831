/*
 * Turns the listening window's totals into the measurement the recipe uses, works out each gain
 * step of the output fine-tune, and builds the German report lines that close a run.
 */
#include "processor/AssistantEvaluation.h"

#include "dsp/FilterCore.h"
#include "dsp/LoudnessMeter.h"

#include <cmath>

namespace
{
    namespace Texts
    {
        const char* const fineTunePrefix = "Feinabstimmung: Ausgang ";
        const char* const fineTuneLufs = " LUFS (Ziel ";
        const char* const fineTuneTooQuiet = "Feinabstimmung: am Ausgang kam zu wenig Musik an, um die Lautheit zu messen (Ziel ";
        const char* const fineTuneTooQuietEnd = " LUFS)";
    } // namespace Texts

    juce::String oneDecimal (float value)
    {
        return juce::String (value, 1);
    }
} // namespace

AssistantMeasurement makeAssistantMeasurement (const BandCurve& bandDb, float meterLufs, const ListeningTotals& totals,
                                               double sampleRate)
{
    // sumSquares holds both channels, so it is divided by twice the per-channel count. For
    // example, 1000 samples with sumSquares 200 give 0.1. The floor of 1 keeps an empty window
    // from dividing by zero.
    const auto meanSquare = totals.sumSquares / (double) std::max<juce::int64> (2 * totals.samples, 1);

    AssistantMeasurement measurement;
    measurement.bandDb = bandDb;
    measurement.lufs = meterLufs > -70.0f ? meterLufs : meanSquareToLufs (meanSquare) + 3.0f;
    measurement.peakDb = linearToDbFloored ((float) totals.peak, -120.0f);
    measurement.rmsDb = (float) (10.0 * std::log10 (std::max (meanSquare, 1e-20)));

    // The 1e-12 added to both energies keeps a silent band finite, and a band silent on both sides
    // reads 0 dB.
    for (int b = 0; b < 3; ++b)
        measurement.sideToMidDb[b] = (float) (10.0 * std::log10 ((totals.sideEnergy[b] + 1e-12) / (totals.midEnergy[b] + 1e-12)));

    measurement.seconds = (double) totals.samples / sampleRate;
    return measurement;
}

std::optional<float> AssistantFineTune::nextGainDb (float outLufs, float targetLufs, float gainDb, int stepsTaken)
{
    const auto difference = targetLufs - outLufs;

    if (! std::isfinite (difference) || std::abs (difference) < toleranceDb || stepsTaken >= maxSteps || outLufs < quietestLufs)
        return std::nullopt;

    // Above 6 dB the maximizer limits harder, so a dB of gain buys less loudness: step further.
    const auto factor = gainDb > 6.0f ? 1.3f : 1.0f;
    // For example, a −12 LUFS output against a −10 target at 8 dB gain steps to 8 + 2 × 1.3 = 10.6
    // dB.
    return juce::jlimit (0.0f, 24.0f, gainDb + difference * factor);
}

juce::String makeFineTuneReportLine (float outLufs, float targetLufs)
{
    return Texts::fineTunePrefix + oneDecimal (outLufs) + Texts::fineTuneLufs + oneDecimal (targetLufs) + ")";
}

juce::String makeFineTuneTooQuietLine (float targetLufs)
{
    return Texts::fineTuneTooQuiet + oneDecimal (targetLufs) + Texts::fineTuneTooQuietEnd;
}
