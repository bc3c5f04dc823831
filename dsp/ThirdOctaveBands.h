#pragma once

#include "BandCurve.h"
#include "DoublePair.h"
#include "FilterCore.h"

#include <algorithm>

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
// energy with update (energy, y²) -> new energy (called with double or DoublePair arguments).
// Sample by sample across all bands, two bands side by side in one DoublePair: the independent
// sections overlap in the processor, where a band-by-band run would wait on each section's own
// feedback. Lane arithmetic equals stages[b].process exactly; the stages must be state-variable
// sections (as thirdOctaveBandStage designs them and a default FilterStage is). Audio-thread safe.
template <typename Update>
void feedThirdOctaveBands (const FilterStage stages[bandCurveSize], FilterState states[bandCurveSize],
                           double energies[bandCurveSize], const double* mono, int n, Update&& update) noexcept
{
    struct SectionPair
    {
        DoublePair a1, a2, a3, m0, m1, m2;
    };
    constexpr int pairCount = (bandCurveSize + 1) / 2;

    // Bands 2p and 2p + 1 in pair p; the odd last band fills both lanes and keeps lane 0.
    SectionPair sections[pairCount];
    DoublePair ic1[pairCount], ic2[pairCount], energy[pairCount];
    for (int p = 0; p < pairCount; ++p)
    {
        const int a = 2 * p, b = std::min (2 * p + 1, bandCurveSize - 1);
        const FilterStage& s = stages[a];
        const FilterStage& t = stages[b];
        sections[p] = { DoublePair::of (s.a1, t.a1), DoublePair::of (s.a2, t.a2), DoublePair::of (s.a3, t.a3),
                        DoublePair::of (s.m0, t.m0), DoublePair::of (s.m1, t.m1), DoublePair::of (s.m2, t.m2) };
        ic1[p] = DoublePair::of (states[a].ic1eq, states[b].ic1eq);
        ic2[p] = DoublePair::of (states[a].ic2eq, states[b].ic2eq);
        energy[p] = DoublePair::of (energies[a], energies[b]);
    }

    for (int i = 0; i < n; ++i)
    {
        const DoublePair x = DoublePair::both (mono[i]);
        for (int p = 0; p < pairCount; ++p)
        {
            const DoublePair y = stateVariableStep (sections[p], ic1[p], ic2[p], x);
            energy[p] = update (energy[p], y * y);
        }
    }

    for (int p = 0; p < pairCount; ++p)
    {
        const int a = 2 * p, b = 2 * p + 1;
        states[a] = { ic1[p].first(), ic2[p].first() };
        energies[a] = energy[p].first();
        if (b < bandCurveSize)
        {
            states[b] = { ic1[p].second(), ic2[p].second() };
            energies[b] = energy[p].second();
        }
    }
}
