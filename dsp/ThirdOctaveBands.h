#pragma once

#include "BandCurve.h"
#include "FilterCore.h"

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
// energy with update (energy, y²) -> new energy. Sample by sample across all bands: the 31
// independent sections overlap in the processor, where a band-by-band run would wait on each
// section's own feedback. Audio-thread safe.
template <typename Update>
void feedThirdOctaveBands (const FilterStage stages[bandCurveSize], FilterState states[bandCurveSize],
                           double energies[bandCurveSize], const double* mono, int n, Update&& update) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const double x = mono[i];
        for (int b = 0; b < bandCurveSize; ++b)
        {
            const double y = stages[b].process (states[b], x);
            energies[b] = update (energies[b], y * y);
        }
    }
}
