#pragma once

#include "assistant/ModuleTable.h"

#include <atomic>

// What the meters show: readings the audio thread publishes after every block and any thread may
// read. The editor's meters and panels and the AI bridge read them; only resetLoudnessRequest is
// written from outside (the message thread asks, the next host block resets).
struct MeterReadings
{
    std::atomic<float> inputPeak[2] {};
    std::atomic<float> outputPeak[2] {};
    std::atomic<float> outputMomentaryLufs { -120.0f };
    std::atomic<float> outputShortTermLufs { -120.0f };
    std::atomic<float> outputIntegratedLufs { -120.0f };
    std::atomic<float> outputLoudnessRange { 0.0f };
    std::atomic<float> outputTruePeakDb { -120.0f };
    std::atomic<float> inputShortTermLufs { -120.0f };
    std::atomic<float> maximizerGainReductionDb { 0.0f };
    std::atomic<float> correlation { 1.0f };
    std::atomic<float> bassFocusDeviationDb { 0.0f };
    std::atomic<float> eqDynamicGainDb[Modules::eqBandCount] {};
    std::atomic<float> dynamicsGainReductionDb[Modules::maxModuleBands] {};
    std::atomic<float> impactGainDb[Modules::maxModuleBands] {};
    std::atomic<float> tonalBalanceCorrectionDb[10] {};
    std::atomic<float> tonalBalanceDeviationDb[10] {};
    std::atomic<float> tonalBalanceTargetDb[10] {};
    std::atomic<float> referenceLevelOffsetDb { 0.0f };
    std::atomic<float> sidechainShortTermLufs { -120.0f };
    std::atomic<bool> sidechainActive { false };
    std::atomic<float> spectrumDb[31];
    std::atomic<float> stereoRatioDb[3] {};
    std::atomic<float> rmsDb { -120.0f };
    std::atomic<float> peakDb { -120.0f };
    std::atomic<float> maximizerGainReductionHoldDb { 0.0f };
    std::atomic<float> dynamicsGainReductionHoldDb[Modules::maxModuleBands] {};

    /** The next host block resets the input and output loudness meters. */
    std::atomic<bool> resetLoudnessRequest { false };
};
