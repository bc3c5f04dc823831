#pragma once

#include "BandCurve.h"
#include "FilterCore.h"
#include "StereoFilter.h"

// The Match-EQ: a fixed bank of 31 bells at the third-octave centres (Q 2.15) on both channels.
// Its gains come from the processor's correction, fitted with fitMatchEqGains so that the summed
// response of the overlapping bells follows the wanted curve. Per chunk the dispatch eases the
// bells towards the published gains (easeTowards) and then runs process.
//
// Bells whose centre lies above 0.45·fs are never applied (at 44.1 kHz the top bell at 20.16 kHz),
// and bells at (nearly) 0 dB are skipped, so an idle correction costs almost nothing.
//
// Plain value type; nothing allocates. process and easeTowards run on the audio thread;
// fitMatchEqGains runs on the message thread and touches no module.
struct MatchEqModule
{
    static constexpr int bellCount = bandCurveSize;
    static constexpr float bellQ = 2.15f;
    static constexpr float easingPerChunk = 0.2f;       // fraction of the way to the target per chunk
    static constexpr float redesignThresholdDb = 0.005f; // a bell is redesigned when its gain moved more
    static constexpr float activeThresholdDb = 0.01f;    // bells below this gain are skipped
    static constexpr float redesignAllSentinelDb = 1000.0f;

    double sampleRate = 48000.0;           // Hz
    float gainDb[bellCount] {};            // eased gains, dB
    float designedGainDb[bellCount] {};    // gains the bells were last designed with, dB
    FilterStage bells[bellCount];          // one bell section each; pass-through until designed
    StereoFilterState states[bellCount];   // left and right side by side
    bool gainsFresh = true;                // the next easeTowards places every gain on its target

    // Sets the rate (Hz), clears the filter states and makes the next easeTowards place every gain
    // on its target at once and redesign every bell, so the module starts as it is set. Until then
    // the bells pass the signal unchanged, so no design of an old rate is heard.
    void prepare (double newSampleRate) noexcept;

    // Clears the filter states; designs and gains stay.
    void reset() noexcept;

    // Once per chunk: moves each eased gain a fifth of the way to targetDb[i] (31 values, dB; the
    // whole way at the first call after prepare) and redesigns the bells whose gain moved more
    // than 0.005 dB since their last design. Returns how many bells were redesigned.
    int easeTowards (const float targetDb[bellCount]) noexcept;

    // Runs both channels in place through the applied bells, in series, lowest first.
    void process (float* left, float* right, int count) noexcept;
};

// Centre of bell i at the rate: the third-octave centre, held at 0.45·fs.
double matchBellFrequencyHz (int bell, double sampleRate) noexcept;

// Whether bell i is ever applied at the rate: its centre lies at or below 0.45·fs.
bool matchBellIsApplied (int bell, double sampleRate) noexcept;

// The EQ band settings bell i is designed from (inactive Glocke, Q 2.15).
EqBandSettings matchBellSettings (int bell, double sampleRate) noexcept;

// The bell gains (dB, each within ±18) whose summed bell response follows targetDb at the band
// centres: six Gauss-Seidel passes, each band corrected by 0.6 of its remaining error. Bells that
// are never applied at this rate take no part and get 0 dB, so the fit models what is heard.
BandCurve fitMatchEqGains (const BandCurve& targetDb, double sampleRate) noexcept;
