#include "FastMathBlock.h"

#include "DoublePair.h"
#include "FastMath.h"
#include "FastMathBlockFour.h"

namespace fastmath
{
bool fourLanesAvailable() noexcept
{
#if GLANZWERK_FAST_MATH_FOUR_LANES
    // Asked once; the answer cannot change while the program runs.
    static const bool available = __builtin_cpu_supports ("avx2");
    return available;
#else
    return false;
#endif
}

#if GLANZWERK_DOUBLE_PAIR_SSE2
namespace
{
// 2^n per lane for integers n in −1022 … 1023 held in the two low 32-bit lanes: (n + 1023) << 52,
// the bits scaleByPowerOfTwo builds.
inline DoublePair powerOfTwo (__m128i n) noexcept
{
    const __m128i biased = _mm_add_epi32 (n, _mm_set1_epi32 (1023));
    return { _mm_castsi128_pd (_mm_slli_epi64 (_mm_unpacklo_epi32 (biased, _mm_setzero_si128()), 52)) };
}

// fastExp on both lanes, for |x| <= 700 in both.
inline DoublePair expPair (DoublePair x) noexcept
{
    DoublePair kd;
    const DoublePair p = detail::expPolynomial (detail::expReduce (x, kd));
    // k / 2 rounded towards zero, as the scalar form's integer division: (k + (k < 0)) >> 1.
    const __m128i k = _mm_cvttpd_epi32 (kd.v);
    const __m128i half = _mm_srai_epi32 (_mm_add_epi32 (k, _mm_srli_epi32 (k, 31)), 1);
    return p * powerOfTwo (half) * powerOfTwo (_mm_sub_epi32 (k, half));
}

inline bool expInRange (DoublePair x) noexcept
{
    return _mm_movemask_pd (_mm_cmple_pd (abs (x).v, _mm_set1_pd (detail::largestExpArgument))) == 3;
}

// fastLog on both lanes, for normal positive finite x in both.
inline DoublePair logPair (DoublePair x) noexcept
{
    const __m128i bits = _mm_castpd_si128 (x.v);
    // The biased exponent under the exponent bits of 2^52 is the double 2^52 + biased exactly.
    const __m128d twoTo52 = _mm_set1_pd (4503599627370496.0);
    const __m128i biased = _mm_srli_epi64 (bits, 52);
    DoublePair e { _mm_sub_pd (_mm_or_pd (_mm_castsi128_pd (biased), twoTo52), _mm_set1_pd (4503599627370496.0 + 1023.0)) };
    const __m128i mantissa = _mm_or_si128 (_mm_and_si128 (bits, _mm_set1_epi64x (0x000fffffffffffffLL)),
                                           _mm_set1_epi64x (0x3ff0000000000000LL));
    DoublePair m { _mm_castsi128_pd (mantissa) };
    const __m128d above = _mm_cmpgt_pd (m.v, _mm_set1_pd (detail::rootTwo));
    m = { _mm_or_pd (_mm_and_pd (above, (m * 0.5).v), _mm_andnot_pd (above, m.v)) };
    e = e + DoublePair { _mm_and_pd (above, _mm_set1_pd (1.0)) };
    return e * detail::ln2 + detail::logOfMantissa (m);
}

inline bool logInRange (DoublePair x) noexcept
{
    const __m128d inRange = _mm_and_pd (_mm_cmpge_pd (x.v, _mm_set1_pd (detail::smallestNormal)),
                                        _mm_cmple_pd (x.v, _mm_set1_pd (detail::largestFinite)));
    return _mm_movemask_pd (inRange) == 3;
}
} // namespace
#endif

void expBlock (const double* x, double* y, int n) noexcept
{
#if GLANZWERK_FAST_MATH_FOUR_LANES
    if (fourLanesAvailable())
        return expBlockFour (x, y, n);
#endif
    expBlockTwo (x, y, n);
}

void logBlock (const double* x, double* y, int n) noexcept
{
#if GLANZWERK_FAST_MATH_FOUR_LANES
    if (fourLanesAvailable())
        return logBlockFour (x, y, n);
#endif
    logBlockTwo (x, y, n);
}

void expBlockTwo (const double* x, double* y, int n) noexcept
{
    int i = 0;
#if GLANZWERK_DOUBLE_PAIR_SSE2
    for (; i + 2 <= n; i += 2)
    {
        const DoublePair v = DoublePair::load (x + i);
        if (expInRange (v))
            expPair (v).store (y + i);
        else
            y[i] = fastExp (x[i]), y[i + 1] = fastExp (x[i + 1]);
    }
#endif
    for (; i < n; ++i)
        y[i] = fastExp (x[i]);
}

void logBlockTwo (const double* x, double* y, int n) noexcept
{
    int i = 0;
#if GLANZWERK_DOUBLE_PAIR_SSE2
    for (; i + 2 <= n; i += 2)
    {
        const DoublePair v = DoublePair::load (x + i);
        if (logInRange (v))
            logPair (v).store (y + i);
        else
            y[i] = fastLog (x[i]), y[i + 1] = fastLog (x[i + 1]);
    }
#endif
    for (; i < n; ++i)
        y[i] = fastLog (x[i]);
}

// fastPow10 and fastLog10 are the natural forms with one multiply before or after.
void pow10Block (const double* x, double* y, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        y[i] = x[i] * detail::ln10;
    expBlock (y, y, n);
}

void log10Block (const double* x, double* y, int n) noexcept
{
    logBlock (x, y, n);
    for (int i = 0; i < n; ++i)
        y[i] *= detail::inverseLn10;
}
} // namespace fastmath
