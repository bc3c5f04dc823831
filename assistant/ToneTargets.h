#pragma once

// The seven built-in tone targets: their names (index = tone choice) and their levels in dB
// on the octave grid 31.5 Hz · 2^k, k = 0 … 9. The parameter layout, the Tonbalance target
// and the assistant all read these same tables.
constexpr int toneTargetCount = 7;
constexpr int octaveBandCount = 10;

extern const char* const toneTargetNames[toneTargetCount];
extern const float builtinToneCurves[toneTargetCount][octaveBandCount];

// The row that stands in for the Match-EQ reference or the own target curve while that curve is
// missing: "Ausgewogen", the neutral target. The assistant's EQ and the Tonbalance both use it,
// so the two never pull the sound in opposite directions.
constexpr int fallbackToneRow = 0;

// Target integrated loudness in LUFS per loudness choice (ast_loud): Streaming, Ausgewogen, Laut,
// Sehr laut, then the fallbacks of "Wie Referenz" and "Wie eigene Zielkurve" for when the
// reference or the own curve is missing.
constexpr int loudnessTargetCount = 6;
extern const float loudnessTargetsLufs[loudnessTargetCount];
