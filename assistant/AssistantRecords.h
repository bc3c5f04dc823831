#pragma once

#include "dsp/BandCurve.h"

#include <juce_core/juce_core.h>

#include <vector>

// The records the mastering assistant works with: what the listening window measured, what the
// user aims for, and the resulting recipe of parameter settings with its report.

/** The user's targets, filled from ast_loud, ast_tone, ast_intensity, the Match-EQ reference and
    the own target curve. */
struct AssistantContext
{
    int loudnessChoice = 1;        // index of ast_loud, 0 … 5
    int toneChoice = 0;            // index of ast_tone: 0 … 6 built-in, 7 reference, 8 own curve
    float intensity = 0.6f;        // ast_intensity / 100, nominally 0 … 1
    bool hasReference = false;
    BandCurve referenceCurve {};   // third-octave levels of the Match-EQ reference in dB
    float referenceLufs = -11.0f;  // its integrated loudness
    bool hasOwnCurve = false;
    BandCurve ownCurve {};         // the own target curve's levels in dB
    float ownLufs = -11.0f;        // its loudness target
    juce::String ownName;          // its name, shown in the report
};

/** What the listening window measured on the input. */
struct AssistantMeasurement
{
    BandCurve bandDb {};          // third-octave levels in dB; -140 for bands without data
    float lufs = 0.0f;            // integrated loudness in LUFS
    float peakDb = 0.0f;          // sample peak in dBFS
    float rmsDb = 0.0f;           // RMS level in dB; crest factor = peakDb - rmsDb
    float sideToMidDb[3] {};      // side-to-mid energy in dB: below 150 Hz, 150 Hz … 3 kHz, above 3 kHz
    double seconds = 0.0;         // listened duration
};

/** One parameter id with a plain value in the parameter's own units (not normalised). */
struct RecipeSetting
{
    juce::String id;
    float value = 0.0f;
};

/** The assistant's decision: settings in the order they are applied, German report lines,
    the loudness target of the output fine-tune and the curves that explain the EQ. */
struct AssistantRecipe
{
    std::vector<RecipeSetting> settings;
    juce::StringArray report;
    float targetLufs = -11.0f;
    BandCurve correctionDb {};    // wanted EQ correction per band
    BandCurve eqCurveDb {};       // summed response of the chosen EQ bands at the band centres
    BandCurve deviationDb {};     // smoothed deviation of the measured curve from the target
};
