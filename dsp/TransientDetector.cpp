#include "TransientDetector.h"

#include "FastMathBlock.h"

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

void TransientDetector::processBlock (const double* magnitude, int n, float amount, float* gainsDb) noexcept
{
    constexpr int blockSize = 64;
    double ratio[blockSize];
    for (int start = 0; start < n; start += blockSize)
    {
        const int m = std::min (blockSize, n - start);
        for (int i = 0; i < m; ++i)
            ratio[i] = followEnvelopes (magnitude[start + i]);
        // log10 of exactly 1 is exactly 0, the value process takes without the call.
        fastmath::log10Block (ratio, ratio, m);
        for (int i = 0; i < m; ++i)
            gainsDb[start + i] = gainFor ((float) (20.0 * ratio[i]), amount);
    }
    if (n > 0)
        gainDb = gainsDb[n - 1];
}
