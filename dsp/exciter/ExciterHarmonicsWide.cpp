#include "ExciterHarmonics.h"

#include "ExciterModule.h"
#include "dsp/Crossover.h"
#include "dsp/FastMath.h"

#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
#define GLANZWERK_EXCITER_WIDE 1
#include <immintrin.h>
#endif

namespace
{
// The tube curve's offset, the inline tanh of its bias, as the plain form takes it. Set when the
// program loads, so the audio thread never meets a guarded first initialisation.
const double tubeOffset = fastmath::fastTanh (0.25);
} // namespace

bool exciterHarmonicsWideAvailable() noexcept
{
#if GLANZWERK_EXCITER_WIDE
    // Asked once; the answer cannot change while the program runs.
    static const bool available = __builtin_cpu_supports ("avx2");
    return available;
#else
    return false;
#endif
}

#if ! GLANZWERK_EXCITER_WIDE
void addExciterHarmonicsWide (const ExciterHarmonicsBlock& block) noexcept
{
    addExciterHarmonics (block);
}
#else

// Everything below is compiled for AVX2 (without FMA, so no multiply and add is ever fused) and
// has internal linkage, except the entry point, which runs only where the processor has AVX2. All
// headers are included above, so no inline function shared with other files is compiled for AVX2.
#if defined(__clang__)
#pragma clang attribute push (__attribute__ ((target ("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

namespace
{
using Quad = __m256d;

// The compiler's vector arithmetic on Quad (+ − × ÷) is the IEEE operation on each lane.
inline Quad all (double x) noexcept { return _mm256_set1_pd (x); }
inline Quad join (__m128d low, __m128d high) noexcept { return _mm256_insertf128_pd (_mm256_castpd128_pd256 (low), high, 1); }

// fastmath::fastExp for |x| <= 700, step by step. The scalar form scales by 2^k in two halves so
// that both stay normal for any k; here k lies within ±342 (see the callers), where p·2^k is
// normal and one exact scaling gives the same value.
inline Quad expOf (Quad x) noexcept
{
    const Quad shifted = x * all (1.4426950408889634) + all (6755399441055744.0);
    const Quad kd = shifted - all (6755399441055744.0);
    const Quad r = (x - kd * all (6.93147180369123816490e-01)) - kd * all (1.90821492927058770002e-10);
    const Quad r2 = r * r, r4 = r2 * r2, r8 = r4 * r4;
    const Quad q0 = all (1.0) + r, q1 = all (0.5) + r * all (1.0 / 6.0), q2 = all (1.0 / 24.0) + r * all (1.0 / 120.0);
    const Quad q3 = all (1.0 / 720.0) + r * all (1.0 / 5040.0), q4 = all (1.0 / 40320.0) + r * all (1.0 / 362880.0);
    const Quad q5 = all (1.0 / 3628800.0) + r * all (1.0 / 39916800.0), q6 = all (1.0 / 479001600.0) + r * all (1.0 / 6227020800.0);
    const Quad p = ((q0 + r2 * q1) + r4 * (q2 + r2 * q3)) + r8 * ((q4 + r2 * q5) + r4 * q6);
    // The low mantissa bits of shifted hold 2^51 + k; adding the exponent bias and moving them
    // into the exponent field leaves the bits of 2^k (the 2^51 and the old exponent fall off).
    const __m256i scaleBits = _mm256_slli_epi64 (_mm256_add_epi64 (_mm256_castpd_si256 (shifted), _mm256_set1_epi64x (1023)), 52);
    return p * _mm256_castsi256_pd (scaleBits);
}

// fastmath::fastLog for normal positive finite x, step by step.
inline Quad logOf (Quad x) noexcept
{
    const __m256i bits = _mm256_castpd_si256 (x);
    const __m256i mantissaBits = _mm256_or_si256 (_mm256_and_si256 (bits, _mm256_set1_epi64x (0x000fffffffffffffLL)),
                                                  _mm256_set1_epi64x (0x3ff0000000000000LL));
    Quad m = _mm256_castsi256_pd (mantissaBits);
    const Quad aboveRootTwo = _mm256_cmp_pd (m, all (1.4142135623730951), _CMP_GT_OQ);
    m = _mm256_blendv_pd (m, m * all (0.5), aboveRootTwo);
    // The biased exponent E as a double: its bits under those of 2^52 make 2^52 + E exactly.
    const __m256i biased = _mm256_or_si256 (_mm256_srli_epi64 (bits, 52), _mm256_set1_epi64x (0x4330000000000000LL));
    const Quad e = (_mm256_castsi256_pd (biased) - all (4503599627370496.0 + 1023.0)) + _mm256_and_pd (aboveRootTwo, all (1.0));
    const Quad f = (m - all (1.0)) / (m + all (1.0));
    const Quad f2 = f * f;
    const Quad g2 = f2 * f2, g4 = g2 * g2, g8 = g4 * g4;
    const Quad p0 = all (1.0 / 3.0) + f2 * all (1.0 / 5.0), p1 = all (1.0 / 7.0) + f2 * all (1.0 / 9.0);
    const Quad p2 = all (1.0 / 11.0) + f2 * all (1.0 / 13.0), p3 = all (1.0 / 15.0) + f2 * all (1.0 / 17.0);
    const Quad p4 = all (1.0 / 19.0) + f2 * all (1.0 / 21.0);
    const Quad s = ((p0 + g2 * p1) + g4 * (p2 + g2 * p3)) + g8 * p4;
    const Quad logM = all (2.0) * f + all (2.0) * f * f2 * s;
    return e * all (0.69314718055994530942) + logM;
}

// fastmath::fastTanh for finite x: the clamp to ±20 as min and max (equal for every finite x,
// −0 included), then 1 − 2/(e^{2x} + 1) with |2x| <= 40.
inline Quad tanhOf (Quad x) noexcept
{
    const Quad clamped = _mm256_min_pd (_mm256_max_pd (x, all (-20.0)), all (20.0));
    return all (1.0) - all (2.0) / (expOf (clamped + clamped) + all (1.0));
}

// The curves of the plain form for |x| <= 1e40. Cube root through log and exp: 1 + x^6 lies in
// 1 … 1e240, so its log over three stays below 185 and 2^k far inside the normal range.
template <int mode>
inline Quad curveOf (Quad x, double offset) noexcept
{
    if constexpr (mode == 0)
        return tanhOf (x + all (0.25)) - all (offset);
    else if constexpr (mode == 1)
        return x / _mm256_sqrt_pd (all (1.0) + x * x);
    else if constexpr (mode == 2)
        return tanhOf (x);
    else
    {
        const Quad x2 = x * x;
        return x / _mm256_sqrt_pd (expOf (logOf (all (1.0) + x2 * x2 * x2) * all (1.0 / 3.0)));
    }
}

constexpr double largestWideInput = 1.0e40;

// One band's saturated values over the block, two samples of both channels at a time
// (saturated[2t + c]), the curve chosen once for the whole run.
template <int mode>
void saturateBand (double g, const DoublePair* clean, int m, double offset, double* saturated) noexcept
{
    int t = 0;
    for (; t + 1 < m; t += 2)
    {
        const Quad x = join (clean[t].v, clean[t + 1].v) * all (g);
        const Quad magnitude = _mm256_andnot_pd (all (-0.0), x);
        // Not (|x| <= 1e40) in any lane: NaN, infinities and huge values take the plain curve.
        if (_mm256_movemask_pd (_mm256_cmp_pd (magnitude, all (largestWideInput), _CMP_LE_OQ)) == 0xf)
        {
            _mm256_storeu_pd (saturated + 2 * t, curveOf<mode> (x, offset) / all (g));
            continue;
        }
        alignas (32) double lanes[4];
        _mm256_store_pd (lanes, x);
        for (int i = 0; i < 4; ++i)
            saturated[2 * t + i] = exciterCurveInline (mode, lanes[i]) / g;
    }
    for (; t < m; ++t)
        for (int c = 0; c < 2; ++c)
            saturated[2 * t + c] = exciterCurveInline (mode, (c == 0 ? clean[t].first() : clean[t].second()) * g) / g;
}

// The level match and the weighted difference for `pairs` pairs of driven bands side by side
// (lanes 0–1 band bandOf[2p], lanes 2–3 band bandOf[2p + 1]), summed in band order per sample.
// An odd driven count leaves the last pair's upper half running a copy of its lower band,
// whose result and averages are dropped.
template <int pairs>
void matchAndSum (const ExciterHarmonicsBlock& block, const int* bandOf, int driven, const double saturated[][2 * Crossover::runBlockSize])
{
    const Quad averageCoef = all (block.matchCoef), averageInput = all (1.0 - block.matchCoef);
    const Quad floor = all (ExciterHarmonicsBlock::matchFloor);
    Quad cleanPower[pairs][2], crossPower[pairs][2], weight[pairs];
    int lower[pairs], upper[pairs], upperSlot[pairs];
    for (int p = 0; p < pairs; ++p)
    {
        lower[p] = bandOf[2 * p];
        upperSlot[p] = 2 * p + 1 < driven ? 2 * p + 1 : 2 * p;
        upper[p] = bandOf[upperSlot[p]];
        const ExciterLevelMatch& a = block.match[lower[p]];
        const ExciterLevelMatch& b = block.match[upper[p]];
        for (int stage = 0; stage < 2; ++stage)
        {
            cleanPower[p][stage] = join (_mm_loadu_pd (a.cleanPower[stage]), _mm_loadu_pd (b.cleanPower[stage]));
            crossPower[p][stage] = join (_mm_loadu_pd (a.crossPower[stage]), _mm_loadu_pd (b.crossPower[stage]));
        }
        weight[p] = join (_mm_set1_pd (block.weight[lower[p]]), _mm_set1_pd (block.weight[upper[p]]));
    }

    for (int t = 0; t < block.count; ++t)
    {
        __m128d sum = _mm_setzero_pd();
        for (int p = 0; p < pairs; ++p)
        {
            const Quad clean = join (block.split[lower[p]][t].v, block.split[upper[p]][t].v);
            const Quad s = join (_mm_loadu_pd (saturated[2 * p] + 2 * t), _mm_loadu_pd (saturated[upperSlot[p]] + 2 * t));
            cleanPower[p][0] = averageCoef * cleanPower[p][0] + averageInput * (clean * clean);
            crossPower[p][0] = averageCoef * crossPower[p][0] + averageInput * (clean * s);
            cleanPower[p][1] = averageCoef * cleanPower[p][1] + averageInput * cleanPower[p][0];
            crossPower[p][1] = averageCoef * crossPower[p][1] + averageInput * crossPower[p][0];
            const Quad levelMatch = (cleanPower[p][1] + floor) / (crossPower[p][1] + floor);
            const Quad harmonics = (s * levelMatch - clean) * weight[p];
            sum = _mm_add_pd (sum, _mm256_castpd256_pd128 (harmonics));
            if (2 * p + 1 < driven)
                sum = _mm_add_pd (sum, _mm256_extractf128_pd (harmonics, 1));
        }
        block.harmonics[t].v = sum;
    }

    for (int p = 0; p < pairs; ++p)
    {
        ExciterLevelMatch& a = block.match[lower[p]];
        ExciterLevelMatch& b = block.match[upper[p]];
        for (int stage = 0; stage < 2; ++stage)
        {
            if (2 * p + 1 < driven)
            {
                _mm_storeu_pd (b.cleanPower[stage], _mm256_extractf128_pd (cleanPower[p][stage], 1));
                _mm_storeu_pd (b.crossPower[stage], _mm256_extractf128_pd (crossPower[p][stage], 1));
            }
            _mm_storeu_pd (a.cleanPower[stage], _mm256_castpd256_pd128 (cleanPower[p][stage]));
            _mm_storeu_pd (a.crossPower[stage], _mm256_castpd256_pd128 (crossPower[p][stage]));
        }
    }
}
} // namespace

void addExciterHarmonicsWide (const ExciterHarmonicsBlock& block) noexcept
{
    const int m = block.count;
    int bandOf[ExciterHarmonicsBlock::maxBands];
    int driven = 0;
    for (int b = 0; b < block.bandCount; ++b)
        if (block.weight[b] != 0.0)
            bandOf[driven++] = b;

    if (driven == 0)
    {
        for (int t = 0; t < m; ++t)
            block.harmonics[t].v = _mm_setzero_pd();
        return;
    }

    // Every driven band's curve over the whole block first: independent values, four at a time.
    alignas (32) double saturated[ExciterHarmonicsBlock::maxBands][2 * Crossover::runBlockSize];
    const double offset = tubeOffset;
    for (int d = 0; d < driven; ++d)
    {
        const int b = bandOf[d];
        const auto saturate = block.curveMode[b] == 0 ? &saturateBand<0> : block.curveMode[b] == 1 ? &saturateBand<1>
                            : block.curveMode[b] == 2 ? &saturateBand<2> : &saturateBand<3>;
        saturate (block.inputGain[b], block.split[b], m, offset, saturated[d]);
    }

    if (driven <= 2)
        matchAndSum<1> (block, bandOf, driven, saturated);
    else
        matchAndSum<2> (block, bandOf, driven, saturated);
}

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif
