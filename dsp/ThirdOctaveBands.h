#pragma once

#include "BandCurve.h"
#include "FilterCore.h"
#include "StereoFilter.h"

// The filter bank both analysers measure with: one unity-peak band-pass section (Q 4.32) per
// band of the third-octave grid, with the level correction that turns its output energy into the
// energy of an ideal third-octave band.

// Centre the band is measured at: its grid centre, held at 0.45·fs (Hz).
double thirdOctaveMeasuredCentreHz (int band, double sampleRate) noexcept;

// The band-pass section of band 0 … 30 at the rate (design frequency within 5 Hz … 0.49·fs).
FilterStage thirdOctaveBandStage (int band, double sampleRate) noexcept;

// Designs all 31 sections and their corrections (dB, to subtract from measured band levels).
// Costs about 124000 tangent evaluations: call it when preparing, not per block. No allocation.
void designThirdOctaveBands (double sampleRate, FilterStage stages[bandCurveSize], float correctionsDb[bandCurveSize]) noexcept;

// Runs n mono samples through every band section and folds each squared output into that band's
// energy with update (energy, y²) -> new energy (called with double or DoublePair arguments), two
// bands side by side (see feedSectionBank). Audio-thread safe.
template <typename Update>
void feedThirdOctaveBands (const FilterStage stages[bandCurveSize], FilterState states[bandCurveSize],
                           double energies[bandCurveSize], const double* mono, int n, Update&& update) noexcept
{
    feedSectionBank<bandCurveSize> (stages, states, energies, mono, n,
                                    [&update] (auto energy, auto y) { return update (energy, y * y); });
}
