#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

// Inline exponential and logarithm for the per-sample gain paths (detectors in dB, gains from dB,
// saturation curves). The library calls are exact to the last bit but cost a call and a general
// range treatment per value; these reduce the argument to a small range and evaluate a fixed
// polynomial, staying within a few units in the last place of the library result:
//   fastExp  |relative error| < 1e-15 for |x| <= 700 (Taylor to r^13 on |r| <= ln2/2),
//   fastLog  |error| < 1e-15 · max(1, |log x|) for normal positive x (atanh series to f^21).
// The callers round their dB values to float or add a result onto audio near full scale, so the
// difference to the library functions stays hundreds of dB below full scale. The library forms
// remain the reference the tests compare these against (tests/dsp/FastMathTest.cpp).
//
// Outside the ranges above (|x| > 700, NaN, infinities, zero, negative or subnormal x) both hand
// the value to the library function, so every special case behaves exactly as before.
namespace fastmath
{
inline double scaleByPowerOfTwo (double x, int k) noexcept
{
    const std::uint64_t bits = (std::uint64_t) (k + 1023) << 52;
    double scale;
    std::memcpy (&scale, &bits, sizeof scale);
    return x * scale;
}

inline double fastExp (double x) noexcept
{
    constexpr double log2e = 1.4426950408889634;
    constexpr double ln2High = 6.93147180369123816490e-01; // ln 2 split so k·ln2High is exact
    constexpr double ln2Low = 1.90821492927058770002e-10;
    if (! (std::abs (x) <= 700.0))
        return std::exp (x);
    // Round to the nearest integer by adding and removing 1.5·2^52 (round-to-nearest mode).
    constexpr double roundingShift = 6755399441055744.0;
    const double kd = (x * log2e + roundingShift) - roundingShift;
    const double r = (x - kd * ln2High) - kd * ln2Low;
    // e^r by Horner on 1/n! up to n = 13; the first omitted term is below 2e-18.
    double p = 1.0 / 6227020800.0;
    p = p * r + 1.0 / 479001600.0;
    p = p * r + 1.0 / 39916800.0;
    p = p * r + 1.0 / 3628800.0;
    p = p * r + 1.0 / 362880.0;
    p = p * r + 1.0 / 40320.0;
    p = p * r + 1.0 / 5040.0;
    p = p * r + 1.0 / 720.0;
    p = p * r + 1.0 / 120.0;
    p = p * r + 1.0 / 24.0;
    p = p * r + 1.0 / 6.0;
    p = p * r + 0.5;
    p = p * r + 1.0;
    p = p * r + 1.0;
    // k lies in −1010 … 1010: split the scale in two so both halves are normal doubles.
    const int k = (int) kd;
    const int half = k / 2;
    return scaleByPowerOfTwo (scaleByPowerOfTwo (p, half), k - half);
}

inline double fastLog (double x) noexcept
{
    constexpr double smallestNormal = 2.2250738585072014e-308;
    constexpr double ln2 = 0.69314718055994530942;
    if (! (x >= smallestNormal && x <= 1.7976931348623157e308))
        return std::log (x);
    std::uint64_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    // x = m · 2^e with m in [√½, √2): the mantissa's bits with the exponent of 1, halved above √2.
    int e = (int) ((bits >> 52) & 0x7ff) - 1023;
    bits = (bits & 0x000fffffffffffffULL) | 0x3ff0000000000000ULL;
    double m;
    std::memcpy (&m, &bits, sizeof m);
    if (m > 1.4142135623730951)
    {
        m *= 0.5;
        ++e;
    }
    // log m = 2·atanh f with f = (m − 1)/(m + 1), |f| < 0.172: the series to f^21 leaves < 1e-17.
    const double f = (m - 1.0) / (m + 1.0);
    const double f2 = f * f;
    double s = 1.0 / 21.0;
    s = s * f2 + 1.0 / 19.0;
    s = s * f2 + 1.0 / 17.0;
    s = s * f2 + 1.0 / 15.0;
    s = s * f2 + 1.0 / 13.0;
    s = s * f2 + 1.0 / 11.0;
    s = s * f2 + 1.0 / 9.0;
    s = s * f2 + 1.0 / 7.0;
    s = s * f2 + 1.0 / 5.0;
    s = s * f2 + 1.0 / 3.0;
    const double logM = 2.0 * f + 2.0 * f * f2 * s;
    return e * ln2 + logM;
}

// log10 x and 10^x through the natural forms.
inline double fastLog10 (double x) noexcept
{
    constexpr double inverseLn10 = 0.43429448190325182765;
    return fastLog (x) * inverseLn10;
}

inline double fastPow10 (double x) noexcept
{
    constexpr double ln10 = 2.30258509299404568402;
    return fastExp (x * ln10);
}

// tanh x = 1 − 2/(e^{2x} + 1): a relative error of e^{2x} becomes an absolute one of the same size
// in the result (below 1e-15); beyond |x| = 20 the result is ±1 in double anyway.
inline double fastTanh (double x) noexcept
{
    const double clamped = x < -20.0 ? -20.0 : (x > 20.0 ? 20.0 : x);
    return 1.0 - 2.0 / (fastExp (clamped + clamped) + 1.0);
}

// The cube root of a positive finite x through its logarithm (relative error below 1e-14).
inline double fastCbrt (double x) noexcept
{
    return fastExp (fastLog (x) * (1.0 / 3.0));
}
} // namespace fastmath
