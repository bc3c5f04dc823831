#include "FastMathBlockFour.h"

#if GLANZWERK_FAST_MATH_FOUR_LANES
#include "FastMath.h"

#include <immintrin.h>

// Every function here is compiled for AVX2 (without FMA, so each lane keeps the scalar form's
// separate multiplies and adds) and runs only after fourLanesAvailable said yes.
#define GLANZWERK_AVX2 __attribute__ ((target ("avx2"))) inline

namespace fastmath
{
namespace
{
// Four doubles with the operators the shared halves of FastMath.h use, lane by lane.
struct Quad
{
    __m256d v;
};
GLANZWERK_AVX2 Quad wide (double x) noexcept { return { _mm256_set1_pd (x) }; }
GLANZWERK_AVX2 Quad operator+ (Quad a, Quad b) noexcept { return { _mm256_add_pd (a.v, b.v) }; }
GLANZWERK_AVX2 Quad operator- (Quad a, Quad b) noexcept { return { _mm256_sub_pd (a.v, b.v) }; }
GLANZWERK_AVX2 Quad operator* (Quad a, Quad b) noexcept { return { _mm256_mul_pd (a.v, b.v) }; }
GLANZWERK_AVX2 Quad operator/ (Quad a, Quad b) noexcept { return { _mm256_div_pd (a.v, b.v) }; }
GLANZWERK_AVX2 Quad operator+ (Quad a, double b) noexcept { return a + wide (b); }
GLANZWERK_AVX2 Quad operator+ (double a, Quad b) noexcept { return wide (a) + b; }
GLANZWERK_AVX2 Quad operator- (Quad a, double b) noexcept { return a - wide (b); }
GLANZWERK_AVX2 Quad operator* (Quad a, double b) noexcept { return a * wide (b); }
GLANZWERK_AVX2 Quad operator* (double a, Quad b) noexcept { return wide (a) * b; }

// 2^n per lane for integers n in −1022 … 1023: (n + 1023) << 52, the bits scaleByPowerOfTwo builds.
GLANZWERK_AVX2 Quad powerOfTwo (__m128i n) noexcept
{
    const __m128i biased = _mm_add_epi32 (n, _mm_set1_epi32 (1023));
    return { _mm256_castsi256_pd (_mm256_slli_epi64 (_mm256_cvtepu32_epi64 (biased), 52)) };
}

// fastExp on four lanes, for |x| <= 700 in all.
GLANZWERK_AVX2 Quad expQuad (Quad x) noexcept
{
    Quad kd;
    const Quad p = detail::expPolynomial (detail::expReduce (x, kd));
    // k / 2 rounded towards zero, as the scalar form's integer division: (k + (k < 0)) >> 1.
    const __m128i k = _mm256_cvttpd_epi32 (kd.v);
    const __m128i half = _mm_srai_epi32 (_mm_add_epi32 (k, _mm_srli_epi32 (k, 31)), 1);
    return p * powerOfTwo (half) * powerOfTwo (_mm_sub_epi32 (k, half));
}

GLANZWERK_AVX2 bool expInRange (Quad x) noexcept
{
    const __m256d magnitude = _mm256_andnot_pd (_mm256_set1_pd (-0.0), x.v);
    return _mm256_movemask_pd (_mm256_cmp_pd (magnitude, _mm256_set1_pd (detail::largestExpArgument), _CMP_LE_OQ)) == 15;
}

// fastLog on four lanes, for normal positive finite x in all.
GLANZWERK_AVX2 Quad logQuad (Quad x) noexcept
{
    const __m256i bits = _mm256_castpd_si256 (x.v);
    // The biased exponent under the exponent bits of 2^52 is the double 2^52 + biased exactly.
    const __m256d twoTo52 = _mm256_set1_pd (4503599627370496.0);
    const __m256i biased = _mm256_srli_epi64 (bits, 52);
    Quad e { _mm256_sub_pd (_mm256_or_pd (_mm256_castsi256_pd (biased), twoTo52), _mm256_set1_pd (4503599627370496.0 + 1023.0)) };
    const __m256i mantissa = _mm256_or_si256 (_mm256_and_si256 (bits, _mm256_set1_epi64x (0x000fffffffffffffLL)),
                                              _mm256_set1_epi64x (0x3ff0000000000000LL));
    Quad m { _mm256_castsi256_pd (mantissa) };
    const __m256d above = _mm256_cmp_pd (m.v, _mm256_set1_pd (detail::rootTwo), _CMP_GT_OQ);
    m = { _mm256_blendv_pd (m.v, (m * 0.5).v, above) };
    e = e + Quad { _mm256_and_pd (above, _mm256_set1_pd (1.0)) };
    return e * detail::ln2 + detail::logOfMantissa (m);
}

GLANZWERK_AVX2 bool logInRange (Quad x) noexcept
{
    const __m256d inRange = _mm256_and_pd (_mm256_cmp_pd (x.v, _mm256_set1_pd (detail::smallestNormal), _CMP_GE_OQ),
                                           _mm256_cmp_pd (x.v, _mm256_set1_pd (detail::largestFinite), _CMP_LE_OQ));
    return _mm256_movemask_pd (inRange) == 15;
}

// Four lanes at a time; a group with a value out of range, and the last n % 4 values, take the
// scalar form.
template <typename Lanes, typename InRange, typename Scalar>
__attribute__ ((target ("avx2"), flatten)) void runFour (const double* x, double* y, int n, Lanes&& lanes, InRange&& inRange,
                                                         Scalar&& scalar) noexcept
{
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        const Quad v { _mm256_loadu_pd (x + i) };
        if (inRange (v))
            _mm256_storeu_pd (y + i, lanes (v).v);
        else
            for (int j = i; j < i + 4; ++j)
                y[j] = scalar (x[j]);
    }
    for (; i < n; ++i)
        y[i] = scalar (x[i]);
}
} // namespace

__attribute__ ((target ("avx2"), flatten)) void expBlockFour (const double* x, double* y, int n) noexcept
{
    runFour (x, y, n, [] (Quad v) { return expQuad (v); }, [] (Quad v) { return expInRange (v); }, [] (double v) { return fastExp (v); });
}

__attribute__ ((target ("avx2"), flatten)) void logBlockFour (const double* x, double* y, int n) noexcept
{
    runFour (x, y, n, [] (Quad v) { return logQuad (v); }, [] (Quad v) { return logInRange (v); }, [] (double v) { return fastLog (v); });
}
} // namespace fastmath
#endif
