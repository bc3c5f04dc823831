/*
 * Sets up and runs transient detectors. prepare turns the three time constants into per-sample
 * one-pole coefficients. The block paths move each detector's envelopes through followEnvelopes
 * sample by sample, take the logarithms of a whole block of ratios at once, and turn them into
 * clamped gains. processBlock is processSideBySide with a single detector.
 */
#include "TransientDetector.h"

#include "FastMathBlock.h"

#include <algorithm>
#include <cmath>

void TransientDetector::prepare (double sampleRate) noexcept
{
    // exp(−1 / (rate · seconds)) is the per-sample one-pole factor: at 48 kHz the 0.7 ms attack
    // gives exp(−1/33.6), about 0.971.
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
    TransientDetector* const self[] = { this };
    processSideBySide (self, 1, &magnitude, n, &amount, &gainsDb);
}

void TransientDetector::processSideBySide (TransientDetector* const detectors[], int count, const double* const magnitude[], int n,
                                           const float amount[], float* const gainsDb[]) noexcept
{
    constexpr int maxTogether = 4;
    constexpr int blockSize = 64;
    // Groups of maxTogether detectors, each after the one before.
    for (; count > maxTogether; detectors += maxTogether, magnitude += maxTogether, amount += maxTogether, gainsDb += maxTogether, count -= maxTogether)
        processSideBySide (detectors, maxTogether, magnitude, n, amount, gainsDb);

    // The ratios wait here, at most 64 per detector, so that log10Block can convert them in one
    // call.
    double ratio[maxTogether][blockSize];
    for (int start = 0; start < n; start += blockSize)
    {
        const int m = std::min (blockSize, n - start);
        for (int i = 0; i < m; ++i)
            for (int d = 0; d < count; ++d)
                ratio[d][i] = detectors[d]->followEnvelopes (magnitude[d][start + i]);
        for (int d = 0; d < count; ++d)
        {
            // log10 of exactly 1 is exactly 0, the value process takes without the call.
            fastmath::log10Block (ratio[d], ratio[d], m);
            for (int i = 0; i < m; ++i)
                gainsDb[d][start + i] = gainFor ((float) (20.0 * ratio[d][i]), amount[d]);
        }
    }
    // The n > 0 test keeps this from reading gainsDb[d][−1]. With no samples, each gainDb keeps
    // its old value, as process would.
    for (int d = 0; d < count && n > 0; ++d)
        detectors[d]->gainDb = gainsDb[d][n - 1];
}
