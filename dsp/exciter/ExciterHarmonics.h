#pragma once

#include "dsp/DoublePair.h"

// The exciter's work on one block of crossover bands at the oversampled rate: each driven band
// goes into its curve, is matched to the clean band's level, and the difference (the generated
// harmonics, weighted) is summed over the driven bands in band order. Two forms with the same
// arithmetic on every value: addExciterHarmonics, the plain form and the reference, and
// addExciterHarmonicsWide, the same four doubles at a time. Audio thread; nothing allocates.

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

void addExciterHarmonics (const ExciterHarmonicsBlock& block) noexcept;

// The wide form: the curves of two samples of both channels in one 256-bit register, and the
// level match of two bands side by side. Separate multiplies and adds as in the plain form (AVX2
// without FMA), so each value equals the plain form's bit for bit; a sample beyond 1e40 after the
// input gain (or not finite) goes through the plain curve instead. The build targets the x86-64
// baseline: this form is compiled for AVX2 on its own and may only run where
// exciterHarmonicsWideAvailable says so; elsewhere it runs the plain form.
bool exciterHarmonicsWideAvailable() noexcept;
void addExciterHarmonicsWide (const ExciterHarmonicsBlock& block) noexcept;
