#pragma once

#include "dsp/BandCurve.h"

#include <array>
#include <vector>

// The assistant's EQ plan: a fixed low cut and up to six bells that work a wanted correction
// (dB per third-octave band) down, each placed on the largest remaining deviation.

/** Which bands of a curve hold usable data. */
using BandFlags = std::array<bool, bandCurveSize>;

/** One correcting bell; gainDb is the gain as computed, before the setting's rounding to 0.1 dB. */
struct CorrectionBell
{
    float freqHz = 1000.0f;
    float gainDb = 0.0f;
    float q = 1.0f;
};

struct CorrectionEq
{
    std::vector<CorrectionBell> bells;   // at most maxBells, in the order placed
    BandCurve responseDb {};             // low cut plus bells, in dB at the band centres
};

namespace CorrectionEqDesign
{
    constexpr float lowCutHz = 22.0f;
    constexpr float lowCutQ = 0.707f;
    constexpr int slopeIndex = 1;          // 12 dB/Okt
    constexpr int maxBells = 6;
    constexpr float bellThresholdDb = 0.8f;
}

/** Places the bells for a wanted correction. Only valid bands from band 2 up can carry a bell's
    peak; the low cut is credited with at most 3 dB of cut and nothing below 30 Hz is corrected.
    Allocates the bell list. */
CorrectionEq planCorrectionEq (const BandCurve& correctionDb, const BandFlags& valid, double sampleRate);
