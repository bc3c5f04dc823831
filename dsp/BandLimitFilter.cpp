#include "BandLimitFilter.h"

#include "BesselI0.h"
#include "MathConstants.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace
{
using math_constants::pi;

// −6 dB at 47.2 % of the rate; beta 4 holds the pass band within 0.03 dB.
constexpr double cutoff = 0.472;
constexpr double kaiserBeta = 4.0;
} // namespace

BandLimitFilter::BandLimitFilter() noexcept
{
    double sum = 0.0;
    for (int i = 0; i < taps; ++i)
    {
        const int k = i - delaySamples;
        const double sinc = k == 0 ? 2.0 * cutoff : std::sin (2.0 * pi * cutoff * k) / (pi * k);
        const double u = k / (delaySamples + 0.5);
        coefficients[i] = sinc * besselI0 (kaiserBeta * std::sqrt (std::max (1.0 - u * u, 0.0))) / besselI0 (kaiserBeta);
        sum += coefficients[i];
    }
    for (double& c : coefficients)
        c /= sum;
    clear();
}

void BandLimitFilter::clear() noexcept
{
    std::fill (std::begin (history), std::end (history), 0.0);
}

void BandLimitFilter::process (const double* input, double* filtered, double* delayed, int count) noexcept
{
    // The history followed by the new samples, read without wrapping.
    double window[taps - 1 + blockSamples];
    std::copy (std::begin (history), std::end (history), window);
    std::copy (input, input + count, window + taps - 1);

    // Output j covers window[j] … window[j + taps − 1]. The kernel is symmetric: tap pairs are added
    // first, and every output accumulates them in the same order.
    for (int j = 0; j < count; ++j)
        filtered[j] = coefficients[delaySamples] * window[j + delaySamples];
    for (int i = 0; i < delaySamples; ++i)
        for (int j = 0; j < count; ++j)
            filtered[j] += coefficients[i] * (window[j + i] + window[j + taps - 1 - i]);
    for (int j = 0; j < count; ++j)
        delayed[j] = window[j + delaySamples];

    std::copy (window + count, window + count + taps - 1, history);
}
