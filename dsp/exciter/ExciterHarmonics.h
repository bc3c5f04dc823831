#pragma once

#include "dsp/Crossover.h"
#include "dsp/DoublePair.h"

#include <cmath>

// The exciter's work on one block of crossover bands at the oversampled rate: each driven band
// goes into its curve, is matched to the clean band's level, and the difference (the generated
// harmonics, weighted) is summed over the driven bands in band order. Two forms with the same
// arithmetic on every value: addExciterHarmonics, the plain form and the reference, and
// addExciterHarmonicsWide, the same formulas on several doubles at a time. Audio thread; nothing allocates.

// Per band, both channels side by side: the averages that match the saturated band's level to
// the clean band's, <b·b> and <b·s> after each of two smoothing stages.
struct ExciterLevelMatch
{
    double cleanPower[2][2] {};
    double crossPower[2][2] {};
};

struct ExciterHarmonicsBlock
{
    static constexpr int maxBands = 4;
    static constexpr double matchFloor = 1.0e-15; // added to both averages: keeps the match at 1 in silence

    const DoublePair* const* split = nullptr; // split[b][t]: band b of sample t, b < bandCount
    int bandCount = 0;                        // 0 … 4
    int count = 0;                            // samples, at most Crossover::runBlockSize
    const double* inputGain = nullptr;        // per band: the gain into the curve
    const double* weight = nullptr;           // per band: the harmonics' weight, 0 for an undriven band
    const int* curveMode = nullptr;           // per band: 0 … 3 (see exciterCurve)
    ExciterLevelMatch* match = nullptr;       // per band; driven bands' averages move on
    double matchCoef = 0.999;                 // one smoothing stage's coefficient per sample
    DoublePair* harmonics = nullptr;          // out: count sums (0 where no band is driven)
};

// The formulas both forms share, written once for double, DoublePair and wider lanes.
constexpr double exciterTubeBias = 0.25;

// The curves per value (see exciterCurve) with mode already in 0 … 3. Math supplies tanh and
// cbrt for T and the tube curve's offset (its tanh of the bias, so curve(0) is 0 exactly).
template <typename Math, typename T>
inline T exciterCurveOf (int mode, T x) noexcept
{
    using std::sqrt;
    switch (mode)
    {
        case 0: return Math::tanh (x + exciterTubeBias) - Math::tubeOffset;
        case 1: return x / sqrt (1.0 + x * x);
        case 2: return Math::tanh (x);
        default:
        {
            // (1 + |x|^6)^(1/6) as a square root of a cube root: the same value, far cheaper than pow.
            const T x2 = x * x;
            return x / sqrt (Math::cbrt (1.0 + x2 * x2 * x2));
        }
    }
}

// A saturating curve also changes the level of the band's own signal. So that only harmonics are
// added, the saturated band is scaled by k = <b·b>/<b·s> before the clean band b is taken away:
// the part of s that moves with b then equals b, and for a steady tone the difference holds no
// fundamental. The averages are smoothed over two 10 ms stages, which keeps their ripple at twice
// a bass tone's frequency far below the harmonics. One sample: the averages move on and the
// weighted harmonics come back.
template <typename T, typename Weight>
inline T levelMatchedHarmonics (T clean, T saturated, T cleanPower[2], T crossPower[2], double matchCoef, Weight weight) noexcept
{
    const double averageInput = 1.0 - matchCoef;
    constexpr double floor = ExciterHarmonicsBlock::matchFloor;
    cleanPower[0] = matchCoef * cleanPower[0] + averageInput * (clean * clean);
    crossPower[0] = matchCoef * crossPower[0] + averageInput * (clean * saturated);
    cleanPower[1] = matchCoef * cleanPower[1] + averageInput * cleanPower[0];
    crossPower[1] = matchCoef * crossPower[1] + averageInput * crossPower[0];
    const T levelMatch = (cleanPower[1] + floor) / (crossPower[1] + floor);
    return (saturated * levelMatch - clean) * weight;
}

// Both forms' last steps in two lanes: driven band b's level match over the block from its
// saturated values (saturated[2t + c]) into harmonicsOf, its averages moving on; then the driven
// bands' harmonics summed per sample in band order into block.harmonics.
void matchExciterBand (const ExciterHarmonicsBlock& block, int b, const double* saturated, DoublePair* harmonicsOf) noexcept;
void sumExciterHarmonics (const ExciterHarmonicsBlock& block, int driven, const DoublePair harmonicsOf[][Crossover::runBlockSize]) noexcept;

void addExciterHarmonics (const ExciterHarmonicsBlock& block) noexcept;


// The wide form, the best for this processor chosen at run time: the curves of as many values as
// the widest registers hold (up to four: two samples of both channels), and the level match of
// two bands side by side where the registers hold four doubles. Each lane runs the plain form's
// operations, so each value equals the plain form's bit for bit; a sample beyond 1e40 after the
// input gain (or not finite) goes through the plain curve instead.
void addExciterHarmonicsWide (const ExciterHarmonicsBlock& block) noexcept;
