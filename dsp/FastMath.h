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

// The two halves of each form, written once for a plain double and for several lanes at a time
// (the lanes of FastMathBlock.cpp and of the exciter's harmonics), so that every lane computes exactly what
// the scalar form computes.
namespace detail
{
constexpr double log2e = 1.4426950408889634;
constexpr double ln2High = 6.93147180369123816490e-01; // ln 2 split so k·ln2High is exact
constexpr double ln2Low = 1.90821492927058770002e-10;
// Round to the nearest integer by adding and removing 1.5·2^52 (round-to-nearest mode).
constexpr double roundingShift = 6755399441055744.0;
constexpr double ln2 = 0.69314718055994530942;
constexpr double ln10 = 2.30258509299404568402;
constexpr double inverseLn10 = 0.43429448190325182765;
constexpr double largestExpArgument = 700.0;
constexpr double smallestNormal = 2.2250738585072014e-308;
constexpr double largestFinite = 1.7976931348623157e308;
constexpr double rootTwo = 1.4142135623730951;

// x = kd·ln2 + r with kd an integer (as a double) and |r| <= ln2/2; returns r.
template <typename T>
inline T expReduce (T x, T& kd) noexcept
{
    kd = (x * log2e + roundingShift) - roundingShift;
    return (x - kd * ln2High) - kd * ln2Low;
}

// e^r as the Taylor sum of r^n/n! to n = 13 (the first omitted term is below 2e-18), in
// Estrin's form: pairs of terms, then pairs of pairs, so the processor works on them side by
// side instead of in one chain of thirteen multiply-adds (a long chain stalls the per-sample
// loops that need the result).
template <typename T>
inline T expPolynomial (T r) noexcept
{
    const T r2 = r * r, r4 = r2 * r2, r8 = r4 * r4;
    const T q0 = 1.0 + r, q1 = 0.5 + r * (1.0 / 6.0), q2 = 1.0 / 24.0 + r * (1.0 / 120.0);
    const T q3 = 1.0 / 720.0 + r * (1.0 / 5040.0), q4 = 1.0 / 40320.0 + r * (1.0 / 362880.0);
    const T q5 = 1.0 / 3628800.0 + r * (1.0 / 39916800.0), q6 = 1.0 / 479001600.0 + r * (1.0 / 6227020800.0);
    return ((q0 + r2 * q1) + r4 * (q2 + r2 * q3)) + r8 * ((q4 + r2 * q5) + r4 * q6);
}

// log m for m in [√½, √2): 2·atanh f with f = (m − 1)/(m + 1), |f| < 0.172; the series to f^21
// leaves < 1e-17.
template <typename T>
inline T logOfMantissa (T m) noexcept
{
    const T f = (m - 1.0) / (m + 1.0);
    const T f2 = f * f;
    // Σ f2^j/(2j + 3) for j = 0 … 9 in Estrin's form, as for the exponential.
    const T g2 = f2 * f2, g4 = g2 * g2, g8 = g4 * g4;
    const T p0 = 1.0 / 3.0 + f2 * (1.0 / 5.0), p1 = 1.0 / 7.0 + f2 * (1.0 / 9.0), p2 = 1.0 / 11.0 + f2 * (1.0 / 13.0);
    const T p3 = 1.0 / 15.0 + f2 * (1.0 / 17.0), p4 = 1.0 / 19.0 + f2 * (1.0 / 21.0);
    const T s = ((p0 + g2 * p1) + g4 * (p2 + g2 * p3)) + g8 * p4;
    return 2.0 * f + 2.0 * f * f2 * s;
}

// tanh x from e^{2x}: 1 − 2/(e^{2x} + 1).
template <typename T>
inline T tanhFromExp (T expOfTwice) noexcept
{
    return 1.0 - 2.0 / (expOfTwice + 1.0);
}
} // namespace detail

inline double fastExp (double x) noexcept
{
    if (! (std::abs (x) <= detail::largestExpArgument))
        return std::exp (x);
    double kd;
    const double p = detail::expPolynomial (detail::expReduce (x, kd));
    // k lies in −1010 … 1010: split the scale in two so both halves are normal doubles.
    const int k = (int) kd;
    const int half = k / 2;
    return scaleByPowerOfTwo (scaleByPowerOfTwo (p, half), k - half);
}

inline double fastLog (double x) noexcept
{
    if (! (x >= detail::smallestNormal && x <= detail::largestFinite))
        return std::log (x);
    std::uint64_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    // x = m · 2^e with m in [√½, √2): the mantissa's bits with the exponent of 1, halved above √2.
    int e = (int) ((bits >> 52) & 0x7ff) - 1023;
    bits = (bits & 0x000fffffffffffffULL) | 0x3ff0000000000000ULL;
    double m;
    std::memcpy (&m, &bits, sizeof m);
    // Without a branch: audio levels fall on either side at random, and a mispredicted jump
    // costs more than the halving.
    const bool aboveRootTwo = m > detail::rootTwo;
    m = aboveRootTwo ? m * 0.5 : m;
    e += aboveRootTwo ? 1 : 0;
    return e * detail::ln2 + detail::logOfMantissa (m);
}

// log10 x and 10^x through the natural forms.
inline double fastLog10 (double x) noexcept
{
    return fastLog (x) * detail::inverseLn10;
}

inline double fastPow10 (double x) noexcept
{
    return fastExp (x * detail::ln10);
}

// tanh x = 1 − 2/(e^{2x} + 1): a relative error of e^{2x} becomes an absolute one of the same size
// in the result (below 1e-15); beyond |x| = 20 the result is ±1 in double anyway.
inline double fastTanh (double x) noexcept
{
    const double clamped = x < -20.0 ? -20.0 : (x > 20.0 ? 20.0 : x);
    return detail::tanhFromExp (fastExp (clamped + clamped));
}

// The cube root of a positive finite x through its logarithm (relative error below 1e-14).
inline double fastCbrt (double x) noexcept
{
    return fastExp (fastLog (x) * (1.0 / 3.0));
}
} // namespace fastmath
