#pragma once

#include "assistant/AssistantRecords.h"

#include <juce_core/juce_core.h>

#include <optional>

// The processor-side rules of an assistant run that need no processor: turning the listening
// window's totals into a measurement, the output fine-tune's next step, and the German lines the
// run adds to its report. Pure functions; the processor's timer calls them on the message thread.

/** What the audio thread accumulated while listening (only chunks above the listening gate). */
struct ListeningTotals
{
    double midEnergy[3] {};     // summed squares of the mid signal below 150 Hz, 150 Hz … 3 kHz, above 3 kHz
    double sideEnergy[3] {};    // the same for the side signal
    double peak = 0.0;          // largest absolute sample, linear
    double sumSquares = 0.0;    // sum of left² + right²
    juce::int64 samples = 0;    // samples per channel
};

/** The measurement handed to the recipe. bandDb and meterLufs come from the listening window's
    analyser and loudness meter; a gated loudness at or below −70 LUFS is replaced by the RMS
    estimate + 3 dB, so that a quiet but audible window still gets a usable loudness. */
AssistantMeasurement makeAssistantMeasurement (const BandCurve& bandDb, float meterLufs, const ListeningTotals& totals,
                                               double sampleRate);

namespace AssistantFineTune
{
    constexpr int blocksNeeded = 40;      // gated loudness blocks behind one reading (about 4 s of music)
    constexpr int maxSteps = 3;           // gain corrections per run
    constexpr float toleranceDb = 0.3f;   // closer than this counts as on target
    constexpr float quietestLufs = -69.0f; // below this the output is too quiet to correct

    /** Timer ticks (66 ms each) one reading may take before the output counts as too quiet to
        measure: about 10 s, more than twice what 40 blocks of music need. Guards against an
        output that stays below the loudness gate and against a host that stopped sending audio. */
    constexpr int maxWaitTicks = 150;

    /** The next max_gain in dB (0 … 24) for an output reading of outLufs against targetLufs, or
        nothing when the fine-tune is finished: on target, out of steps, or the output too quiet. */
    std::optional<float> nextGainDb (float outLufs, float targetLufs, float gainDb, int stepsTaken);
} // namespace AssistantFineTune

/** The report's closing line of a fine-tune that measured the output, both values with one decimal. */
juce::String makeFineTuneReportLine (float outLufs, float targetLufs);

/** The report's closing line when no reading came together in time (output below the gate or no audio). */
juce::String makeFineTuneTooQuietLine (float targetLufs);
