/*
 * Builds each third-octave band as one band-pass state-variable section at its measured centre.
 * Each band's dB correction comes from that section's energy over a one-third-octave width.
 */
#include "ThirdOctaveBands.h"

#include "MathConstants.h"

#include <algorithm>
#include <cmath>

namespace
{
using math_constants::pi;
constexpr double bandDamping = 0.23148148148148145; // 1/Q, Q = 4.32
} // namespace

double thirdOctaveMeasuredCentreHz (int band, double sampleRate) noexcept
{
    return std::min (bandCentreHz (band), 0.45 * sampleRate);
}

FilterStage thirdOctaveBandStage (int band, double sampleRate) noexcept
{
    // The 5 Hz floor and the 0.49·fs cap keep the design frequency inside the range that
    // thirdOctaveBandStage allows.
    const double f = std::min (std::max (thirdOctaveMeasuredCentreHz (band, sampleRate), 5.0), 0.49 * sampleRate);
    FilterCascade cascade;
    cascade.addSvfStage (std::tan (pi * f / sampleRate), bandDamping, 0.0, bandDamping, 0.0);
    return cascade.stages[0];
}

void designThirdOctaveBands (double sampleRate, FilterStage stages[bandCurveSize], float correctionsDb[bandCurveSize]) noexcept
{
    for (int i = 0; i < bandCurveSize; ++i)
    {
        stages[i] = thirdOctaveBandStage (i, sampleRate);
        // The correction uses the measured centre, not the clamped design frequency.
        correctionsDb[i] = stages[i].bandEnergyCorrectionDb (thirdOctaveMeasuredCentreHz (i, sampleRate), 1.0 / 3.0, sampleRate);
    }
}
