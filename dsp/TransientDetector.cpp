#include "TransientDetector.h"

#include <algorithm>
#include <cmath>

void TransientDetector::prepare (double sampleRate) noexcept
{
    fastAttackCoef = std::exp (-1.0 / (sampleRate * fastAttackSeconds));
    slowAttackCoef = std::exp (-1.0 / (sampleRate * slowAttackSeconds));
    releaseCoef = std::exp (-1.0 / (sampleRate * releaseSeconds));
    reset();
}

void TransientDetector::reset() noexcept
{
    fastEnvelope = 0.0;
    slowEnvelope = 0.0;
    gainDb = 0.0f;
}

float TransientDetector::process (double magnitude, float amount) noexcept
{
    fastEnvelope = magnitude + (fastEnvelope - magnitude) * (fastEnvelope < magnitude ? fastAttackCoef : releaseCoef);
    if (slowEnvelope < fastEnvelope)
        slowEnvelope = fastEnvelope + (slowEnvelope - fastEnvelope) * slowAttackCoef;
    else
        slowEnvelope = magnitude + (slowEnvelope - magnitude) * releaseCoef;

    const auto ratioDb = (float) (20.0 * std::log10 ((fastEnvelope + 1e-9) / (slowEnvelope + 1e-9)));
    gainDb = std::clamp (ratioDb * amount * amountScale, -maxGainDb, maxGainDb);
    return gainDb;
}
