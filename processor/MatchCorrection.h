#pragma once

#include "dsp/BandCurve.h"

// The Match-EQ's wanted correction in dB from the reference and the learned source curve.
// Both are normalised to their midrange; a band takes part when both raw levels are finite and
// above −100 dB and its centre lies at or above 25 Hz and below 0.45·fs. The differences of the
// taking-part bands are smoothed across bands with a Gaussian of σ = 0.4 … 3 bands
// (smoothPercent 0 … 100), scaled by amountPercent/100 and limited to ±12 dB; other bands get 0.
BandCurve matchCorrection (const BandCurve& referenceDb, const BandCurve& sourceDb,
                           float amountPercent, float smoothPercent, double sampleRate);

constexpr float matchCorrectionLimitDb = 12.0f;
constexpr double matchLowestCorrectedHz = 25.0;
