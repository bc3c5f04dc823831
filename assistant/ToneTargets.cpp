/*
 * Defines the shared tables the header declares: the tone target names, each target's dB levels on
 * the ten octave bands, and the target loudness in LUFS for each loudness choice.
 */
#include "assistant/ToneTargets.h"

const char* const toneTargetNames[toneTargetCount] = {
    "Ausgewogen", "Warm", "Hell & modern", "Elektronisch", "Hip-Hop", "Rock", "Akustik & Klassik"
};

// Row i belongs to the name at index i in toneTargetNames.
const float builtinToneCurves[toneTargetCount][octaveBandCount] = {
    { 2.0f, 4.0f, 3.0f, 1.0f, 0.0f, 0.0f, -1.0f, -2.5f, -4.0f, -8.0f },
    { 3.0f, 5.0f, 4.0f, 2.0f, 0.0f, -0.5f, -2.0f, -3.5f, -5.5f, -10.0f },
    { 1.0f, 3.0f, 2.0f, 0.0f, 0.0f, 0.5f, 0.5f, -1.0f, -2.0f, -6.0f },
    { 4.0f, 7.0f, 4.0f, 1.0f, -1.0f, -1.0f, -1.0f, -1.5f, -2.5f, -6.0f },
    { 5.0f, 8.0f, 5.0f, 1.0f, -1.0f, -1.0f, -1.5f, -2.0f, -3.5f, -8.0f },
    { 0.0f, 3.0f, 3.0f, 1.5f, 0.0f, 0.5f, 0.0f, -1.5f, -3.0f, -8.0f },
    { -1.0f, 1.0f, 2.0f, 1.5f, 0.0f, -0.5f, -1.5f, -3.0f, -5.0f, -10.0f },
};

// Indices 4 and 5 are the two fallbacks, and both use the same -11 as index 1.
const float loudnessTargetsLufs[loudnessTargetCount] = { -14.0f, -11.0f, -9.0f, -7.0f, -11.0f, -11.0f };
