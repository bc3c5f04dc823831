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
