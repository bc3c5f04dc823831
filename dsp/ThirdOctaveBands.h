#pragma once

#include "BandCurve.h"
#include "FilterCore.h"

// The filter bank both analysers measure with: one unity-peak band-pass section (Q 4.32) per
// band of the third-octave grid, with the level correction that turns its output energy into the
// energy of an ideal third-octave band. Both run the sections through feedSectionBank (SectionBank.h).

// Centre the band is measured at: its grid centre, held at 0.45·fs (Hz).
double thirdOctaveMeasuredCentreHz (int band, double sampleRate) noexcept;

// The band-pass section of band 0 … 30 at the rate (design frequency within 5 Hz … 0.49·fs).
FilterStage thirdOctaveBandStage (int band, double sampleRate) noexcept;

// Designs all 31 sections and their corrections (dB, to subtract from measured band levels).
// Costs about 124000 tangent evaluations: call it when preparing, not per block. No allocation.
void designThirdOctaveBands (double sampleRate, FilterStage stages[bandCurveSize], float correctionsDb[bandCurveSize]) noexcept;
