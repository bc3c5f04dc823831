#pragma once

#include "DoublePair.h"
#include "FilterCore.h"

// The steady part of processSeriesStereo (every section busy in every step) with two sections
// side by side in one 256-bit AVX register: lanes 0–1 hold section 2p's left and right, lanes 2–3
// section 2p + 1's. Each lane runs stateVariableStep's arithmetic with separate multiplies and adds
// (AVX without FMA), so every value equals the two-lane form bit for bit; only half as many
// instructions run. The build targets the x86-64 baseline: this code is compiled for AVX on its
// own and chosen at run time when the processor has it (seriesStereoWideAvailable).

// Whether the wide form can run here (x86-64 with AVX and an operating system that saves its
// registers); false on other processors and compilers.
bool seriesStereoWideAvailable() noexcept;

#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
#define GLANZWERK_SERIES_STEREO_WIDE 1
#include <immintrin.h>

#define GLANZWERK_AVX __attribute__ ((target ("avx"))) inline

// Four doubles with the operators stateVariableStep uses, lane by lane.
struct DoubleQuad
{
    __m256d v;
};
GLANZWERK_AVX DoubleQuad operator+ (DoubleQuad a, DoubleQuad b) noexcept { return { _mm256_add_pd (a.v, b.v) }; }
GLANZWERK_AVX DoubleQuad operator- (DoubleQuad a, DoubleQuad b) noexcept { return { _mm256_sub_pd (a.v, b.v) }; }
GLANZWERK_AVX DoubleQuad operator* (DoubleQuad a, DoubleQuad b) noexcept { return { _mm256_mul_pd (a.v, b.v) }; }
GLANZWERK_AVX DoubleQuad operator* (double a, DoubleQuad b) noexcept { return { _mm256_mul_pd (_mm256_set1_pd (a), b.v) }; }

GLANZWERK_AVX DoubleQuad join (DoublePair low, DoublePair high) noexcept
{
    return { _mm256_insertf128_pd (_mm256_castpd128_pd256 (low.v), high.v, 1) };
}
GLANZWERK_AVX DoublePair lowHalf (DoubleQuad q) noexcept { return { _mm256_castpd256_pd128 (q.v) }; }
GLANZWERK_AVX DoublePair highHalf (DoubleQuad q) noexcept { return { _mm256_extractf128_pd (q.v, 1) }; }
// Section k's result waits at section k + 1: the upper half of pair p − 1 and the lower half of pair p.
GLANZWERK_AVX DoubleQuad shiftedByOne (DoubleQuad below, DoubleQuad here) noexcept { return { _mm256_permute2f128_pd (below.v, here.v, 0x21) }; }
GLANZWERK_AVX DoubleQuad bothHalves (double low, double high) noexcept { return { _mm256_set_pd (high, high, low, low) }; }
GLANZWERK_AVX DoubleQuad quadOf (double a, double b, double c, double d) noexcept { return { _mm256_set_pd (d, c, b, a) }; }

// Two state-variable sections' coefficients, each in its own half.
struct QuadSection
{
    DoubleQuad a1, a2, a3, m0, m1, m2;
};

// Steps first … end − 1 of processSeriesStereo's loop, all of them steady (sectionCount − 1 <= first,
// end <= count); waiting, ic1 and ic2 are that loop's arrays and are left as it would leave them.
// Every section must be a state-variable section.
// flatten pulls stateVariableStep, its operators and input and output into this AVX function.
template <typename Input, typename Output>
__attribute__ ((target ("avx"), flatten)) void processSeriesStereoWide (const FilterStage* const sections[], int sectionCount, int first,
                                                               int end, DoublePair waiting[], DoublePair ic1[], DoublePair ic2[],
                                                               Input& input, Output& output) noexcept
{
    constexpr int maxPairs = 16;
    const int pairs = (sectionCount + 1) / 2;
    const int last = sectionCount - 1;
    QuadSection quad[maxPairs];
    DoubleQuad state1[maxPairs], state2[maxPairs], in[maxPairs], out[maxPairs];


    // An odd count leaves the last pair's upper half empty: a silent section on silence, whose
    // result nobody reads.
    static const FilterStage silent = [] { FilterStage s; s.m0 = 0.0; return s; }();
    const DoublePair zero = DoublePair::both (0.0);
    for (int p = 0; p < pairs; ++p)
    {
        const FilterStage& a = *sections[2 * p];
        const bool hasUpper = 2 * p + 1 < sectionCount;
        const FilterStage& b = hasUpper ? *sections[2 * p + 1] : silent;
        quad[p] = { bothHalves (a.a1, b.a1), bothHalves (a.a2, b.a2), bothHalves (a.a3, b.a3),
                    bothHalves (a.m0, b.m0), bothHalves (a.m1, b.m1), bothHalves (a.m2, b.m2) };
        state1[p] = join (ic1[2 * p], hasUpper ? ic1[2 * p + 1] : zero);
        state2[p] = join (ic2[2 * p], hasUpper ? ic2[2 * p + 1] : zero);
        in[p] = join (waiting[2 * p], hasUpper ? waiting[2 * p + 1] : zero);
    }

    const bool lastIsUpper = last % 2 == 1;
    for (int step = first; step < end; ++step)
    {
        in[0] = join (input (step), highHalf (in[0]));
        for (int p = 0; p < pairs; ++p)
            out[p] = stateVariableStep (quad[p], state1[p], state2[p], in[p]);
        output (step - last, lastIsUpper ? highHalf (out[pairs - 1]) : lowHalf (out[pairs - 1]));
        // Section k's result waits at section k + 1: the upper half of pair p − 1 moves to the
        // lower half of pair p, the lower half of pair p to its upper half.
        in[0] = join (zero, lowHalf (out[0]));
        for (int p = 1; p < pairs; ++p)
            in[p] = shiftedByOne (out[p - 1], out[p]);
    }

    for (int p = 0; p < pairs; ++p)
    {
        ic1[2 * p] = lowHalf (state1[p]), ic2[2 * p] = lowHalf (state2[p]);
        if (2 * p + 1 <= last)
            waiting[2 * p + 1] = lowHalf (out[p]);
        if (2 * p + 1 < sectionCount)
        {
            ic1[2 * p + 1] = highHalf (state1[p]), ic2[2 * p + 1] = highHalf (state2[p]);
            if (2 * p + 2 <= last)
                waiting[2 * p + 2] = highHalf (out[p]);
        }
    }
}

// feedSectionBank (StereoFilter.h) with four sections side by side in one AVX register instead of
// two: each lane the same operations as there, so the same bits. A last group of fewer than four
// fills its empty lanes with its last section and keeps only the real ones. update must accept
// DoubleQuad arguments (a generic lambda with the operators above).
template <int bandCount, typename Update>
__attribute__ ((target ("avx"), flatten)) void feedSectionBankWide (const FilterStage stages[bandCount], FilterState states[bandCount],
                                                                   double values[bandCount], const double* mono, int n,
                                                                   Update&& update) noexcept
{
    constexpr int quadCount = (bandCount + 3) / 4;
    QuadSection sections[quadCount];
    DoubleQuad ic1[quadCount], ic2[quadCount], value[quadCount];
    for (int q = 0; q < quadCount; ++q)
    {
        int b[4];
        for (int l = 0; l < 4; ++l)
            b[l] = 4 * q + l < bandCount ? 4 * q + l : bandCount - 1;
        const FilterStage* s[4] = { &stages[b[0]], &stages[b[1]], &stages[b[2]], &stages[b[3]] };
        sections[q] = { quadOf (s[0]->a1, s[1]->a1, s[2]->a1, s[3]->a1), quadOf (s[0]->a2, s[1]->a2, s[2]->a2, s[3]->a2),
                        quadOf (s[0]->a3, s[1]->a3, s[2]->a3, s[3]->a3), quadOf (s[0]->m0, s[1]->m0, s[2]->m0, s[3]->m0),
                        quadOf (s[0]->m1, s[1]->m1, s[2]->m1, s[3]->m1), quadOf (s[0]->m2, s[1]->m2, s[2]->m2, s[3]->m2) };
        ic1[q] = quadOf (states[b[0]].ic1eq, states[b[1]].ic1eq, states[b[2]].ic1eq, states[b[3]].ic1eq);
        ic2[q] = quadOf (states[b[0]].ic2eq, states[b[1]].ic2eq, states[b[2]].ic2eq, states[b[3]].ic2eq);
        value[q] = quadOf (values[b[0]], values[b[1]], values[b[2]], values[b[3]]);
    }

    for (int i = 0; i < n; ++i)
    {
        const DoubleQuad x = quadOf (mono[i], mono[i], mono[i], mono[i]);
        for (int q = 0; q < quadCount; ++q)
            value[q] = update (value[q], stateVariableStep (sections[q], ic1[q], ic2[q], x));
    }

    for (int q = 0; q < quadCount; ++q)
    {
        alignas (32) double first[4], second[4], result[4];
        _mm256_store_pd (first, ic1[q].v);
        _mm256_store_pd (second, ic2[q].v);
        _mm256_store_pd (result, value[q].v);
        for (int l = 0; l < 4 && 4 * q + l < bandCount; ++l)
        {
            states[4 * q + l] = { first[l], second[l] };
            values[4 * q + l] = result[l];
        }
    }
}

#undef GLANZWERK_AVX
#endif
