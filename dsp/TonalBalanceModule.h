#pragma once

#include "FilterCore.h"
#include "StereoFilter.h"

// Tonbalance: a slowly adapting equaliser on the octave grid of ten bands from 31.5 Hz to 16 kHz.
// It measures the running level of each octave of the mono sum, compares the spectral shape (each
// band relative to the mean of the bands from 250 Hz to 8 kHz) with a target shape and moves ten
// bells on both channels towards the correction: at most 6 dB of cut and 3 dB of boost, up to
// 6 dB of boost from 1 kHz to 8 kHz when clarity is raised.
//
// Plain value type; nothing here allocates. Use: prepare (sampleRate) once per rate, then per
// chunk setSettings (…) (or set the fields directly) and process (…). Audio thread only.
struct TonalBalanceModule
{
    static constexpr int bandCount = 10;
    static constexpr double octaveCentresHz[bandCount] = { 31.5, 63.0, 125.0, 250.0, 500.0, 1000.0,
                                                           2000.0, 4000.0, 8000.0, 16000.0 };
    // The shape reference: the mean of the bands 250 Hz … 8 kHz.
    static constexpr int firstReferenceBand = 3;
    static constexpr int lastReferenceBand = 8;
    static constexpr int updateInterval = 32; // samples between correction updates
    static constexpr int fineUpdateInterval = 4; // while amount or tilt move and shortly after

    double sampleRate = 48000.0;
    double meanSquareCoef = 0.999; // per-sample level averaging factor, from the speed setting
    float amount = 0.5f;           // 0 … 1: share of the measured error that is corrected
    float clarity = 0.0f;          // 0 … 1: extra presence boost (bands 1 kHz … 8 kHz)
    float correctionShare = 0.05f; // share of the way to the wanted gain per update (5 % at 48 kHz)

    FilterStage analysisStages[bandCount];  // unity-peak band-passes of about one octave
    FilterStage correctionBells[bandCount]; // bells on the octave centres, Q 1
    FilterState analysisStates[bandCount];
    StereoFilterState correctionStates[bandCount]; // left and right side by side

    double meanSquare[bandCount] = {};         // running mean square of each analysis band
    float correctionDb[bandCount] = {};        // current bell gains, dB (−6 … +6)
    float targetDb[bandCount] = {};            // target shape, dB, mean of bands 3 … 8 is 0
    float deviationDb[bandCount] = {};         // measured shape: band level minus the mean of bands 3 … 8
    float analysisCorrectionDb[bandCount] = {}; // energy of each analysis band relative to one octave, dB
    // Amount and tilt as the correction uses them: they glide to the settings in time, so that
    // automating them moves the bells smoothly; held still they equal the settings exactly.
    // Double, so that a glide step of a small share still moves them at high rates.
    double amountNow = 0.5;
    double tiltNow = 0.0;
    float tilt = 0.0f;                          // dB per octave, as last set
    float untiltedTargetDb[bandCount] = {};     // the target levels before the tilt, as last set
    bool settingsFresh = true;                  // the first settings after prepare or reset apply at once
    int sampleCounter = 0;                     // samples since the last correction update
    bool prepared = false;                     // process passes audio unchanged until prepare

    // Designs the analysis bands for the rate and clears every state, level and correction.
    void prepare (double newSampleRate) noexcept;

    // Clears filter states, levels and corrections; the design and the settings stay.
    void reset() noexcept;

    // The per-chunk settings from the module's parameters: amount and clarity in percent, the
    // speed choice (0 Langsam, 1 Mittel, 2 Schnell; clamped), the tilt in dB per octave around
    // 1 kHz and the ten target levels in dB.
    void setSettings (float amountPercent, float clarityPercent, int speedIndex, float tiltDbPerOctave,
                      const float (&targetLevelsDb)[bandCount]) noexcept;

    // Processes both channels in place.
    void process (float* left, float* right, int count) noexcept;

    // Measures the shape, moves the corrections correctionShare of the way to what is wanted and
    // redesigns the bells. Runs every 32 samples from process, every 4 while amount or tilt move
    // (fine, with the shares for 4 samples), so that the bells follow them in small steps.
    void updateCorrection (bool fine = false) noexcept;

private:
    void analyse (const float* left, const float* right, int count) noexcept;
    void runBells (float* left, float* right, int count) noexcept;

    void glideAmountAndTilt (float (&shapeDb)[bandCount], bool fine) noexcept;

    double bellPrewarps[bandCount] = {}; // tan(π·f/fs) of each bell at prewarpSampleRate
    float settingsShare = 0.05f;          // share of the way per update for amount and tilt
    float fineCorrectionShare = 0.0125f;  // the same shares per fine update
    float fineSettingsShare = 0.0125f;
    int fineSamplesLeft = 0;              // fine updates go on this long after amount and tilt arrive
    double prewarpSampleRate = 0.0;
    bool prewarpsTaken = false;
};

// The level averaging factor per sample for a speed choice (0 Langsam 3 s, 1 Mittel 0.9 s,
// 2 Schnell 0.25 s; clamped to 0 … 2).
double tonalBalanceMeanSquareCoef (int speedIndex, double sampleRate) noexcept;

// Tilts the target levels by tiltDbPerOctave around the 1 kHz band and shifts them so that the
// mean of the bands 250 Hz … 8 kHz is 0 dB.
void tonalBalanceTargetShape (const float (&targetLevelsDb)[TonalBalanceModule::bandCount], float tiltDbPerOctave,
                              float (&shapeDb)[TonalBalanceModule::bandCount]) noexcept;
