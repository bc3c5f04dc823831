#include "ExciterHarmonics.h"

#include "ExciterModule.h"
#include "dsp/Crossover.h"
#include "dsp/FastMath.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "dsp/exciter/ExciterHarmonicsWide.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include "dsp/FastMathLanes-inl.h"

HWY_BEFORE_NAMESPACE();
namespace glanzwerk::HWY_NAMESPACE
{
// Quad (WideLanes-inl.h): values of the curve side by side, or (with four lanes) two bands' left
// and right in the level match, lanes 0–1 the lower band and lanes 2–3 the upper one.
using D = Quad::D;

// exciterCurveOf's Math on lanes, valid for |x| <= 1e40: 1 + x^6 then lies in 1 … 1e240.
struct LaneMath
{
    static Quad tanh (Quad v) noexcept { return tanhLanes (v); }
    static Quad cbrt (Quad v) noexcept { return cbrtLanes (v); }
    static inline const double tubeOffset = fastmath::fastTanh (exciterTubeBias);
};

constexpr double largestWideInput = 1.0e40;

// The doubles of a run of DoublePairs, left and right of each sample in turn, for Highway's loads
// and stores (which may alias any type).
inline const double* lanesOf (const DoublePair* p) noexcept { return reinterpret_cast<const double*> (p); }
inline double* lanesOf (DoublePair* p) noexcept { return reinterpret_cast<double*> (p); }

// One band's saturated values over its m samples, left and right interleaved (saturated[2t + c]),
// the curve chosen once for the whole run.
template <int mode>
HWY_FLATTEN void saturateBand (double g, const DoublePair* clean, int m, double* saturated) noexcept
{
    constexpr int lanes = (int) Quad::count();
    const auto plain = [g, clean, saturated] (int i)
    {
        const DoublePair c = clean[i / 2];
        saturated[i] = exciterCurveInline (mode, (i % 2 == 0 ? c.first() : c.second()) * g) / g;
    };
    int i = 0;
    for (; i + lanes <= 2 * m; i += lanes)
    {
        const Quad x = Quad::load (lanesOf (clean) + i) * g;
        // Not (|x| <= 1e40) in any lane: NaN, infinities and huge values take the plain curve.
        if (hn::AllTrue (D(), hn::Abs (x.v) <= hn::Set (D(), largestWideInput)))
            (exciterCurveOf<LaneMath> (mode, x) / g).store (saturated + i);
        else
            for (int j = i; j < i + lanes; ++j)
                plain (j);
    }
    for (; i < 2 * m; ++i)
        plain (i);
}

using Saturated = double[ExciterHarmonicsBlock::maxBands][2 * Crossover::runBlockSize];

#if HWY_TARGET != HWY_SCALAR // a single lane has no halves
// The level match of driven bands 2p and 2p + 1 side by side, into harmonicsOf[2p] and [2p + 1].
// An odd driven count leaves the last pair's upper half running a copy of its lower band: the
// same operations on the same values, so storing its results over the lower's changes no bit.
template <class Q>
HWY_FLATTEN void matchBandPair (const ExciterHarmonicsBlock& block, const int* bandOf, int driven, int p, const Saturated& saturated,
                    DoublePair harmonicsOf[][Crossover::runBlockSize]) noexcept
{
    const int lowerSlot = 2 * p, upperSlot = 2 * p + 1 < driven ? 2 * p + 1 : 2 * p;
    ExciterLevelMatch& a = block.match[bandOf[lowerSlot]];
    ExciterLevelMatch& b = block.match[bandOf[upperSlot]];
    // Both bands' left and right side by side, and back.
    const auto bandPair = [] (const double* lower, const double* upper)
    { return joinPairs (DoublePair::load (lower), DoublePair::load (upper)); };
    const auto storeBandPair = [] (Q x, double* lower, double* upper) { lowHalf (x).store (lower), highHalf (x).store (upper); };
    Q cleanPower[2], crossPower[2];
    for (int stage = 0; stage < 2; ++stage)
    {
        cleanPower[stage] = bandPair (a.cleanPower[stage], b.cleanPower[stage]);
        crossPower[stage] = bandPair (a.crossPower[stage], b.crossPower[stage]);
    }
    const Q weight = bothHalves (block.weight[bandOf[lowerSlot]], block.weight[bandOf[upperSlot]]);
    const DoublePair* lower = block.split[bandOf[lowerSlot]];
    const DoublePair* upper = block.split[bandOf[upperSlot]];

    for (int t = 0; t < block.count; ++t)
    {
        const Q clean = joinPairs (lower[t], upper[t]);
        const Q h = levelMatchedHarmonics (clean, bandPair (saturated[lowerSlot] + 2 * t, saturated[upperSlot] + 2 * t),
                                           cleanPower, crossPower, block.matchCoef, weight);
        harmonicsOf[lowerSlot][t] = lowHalf (h), harmonicsOf[upperSlot][t] = highHalf (h);
    }

    for (int stage = 0; stage < 2; ++stage)
    {
        storeBandPair (cleanPower[stage], a.cleanPower[stage], b.cleanPower[stage]);
        storeBandPair (crossPower[stage], a.crossPower[stage], b.crossPower[stage]);
    }
}
#endif

template <class Q>
void addHarmonics (const ExciterHarmonicsBlock& block) noexcept
{
    const int m = block.count;
    int bandOf[ExciterHarmonicsBlock::maxBands];
    int driven = 0;
    for (int b = 0; b < block.bandCount; ++b)
        if (block.weight[b] != 0.0)
            bandOf[driven++] = b;

    // Every driven band's curve over the whole block first: independent values, side by side.
    HWY_ALIGN Saturated saturated;
    for (int d = 0; d < driven; ++d)
    {
        const int b = bandOf[d];
        const auto saturate = block.curveMode[b] == 0 ? &saturateBand<0> : block.curveMode[b] == 1 ? &saturateBand<1>
                            : block.curveMode[b] == 2 ? &saturateBand<2> : &saturateBand<3>;
        saturate (block.inputGain[b], block.split[b], m, saturated[d]);
    }

    DoublePair harmonicsOf[ExciterHarmonicsBlock::maxBands][Crossover::runBlockSize];
    bool paired = false;
#if HWY_TARGET != HWY_SCALAR
    if constexpr (hasQuads)
    {
        for (int p = 0; 2 * p < driven; ++p)
            matchBandPair<Q> (block, bandOf, driven, p, saturated, harmonicsOf);
        paired = true;
    }
#endif
    // Registers narrower than four: each band on its own two lanes, as the plain form runs it.
    for (int d = 0; d < driven && ! paired; ++d)
        matchExciterBand (block, bandOf[d], saturated[d], harmonicsOf[d]);
    sumExciterHarmonics (block, driven, harmonicsOf);
}

// Highway's dispatch table takes no noexcept function types; nothing here throws.
HWY_FLATTEN void addExciterHarmonicsLanes (const ExciterHarmonicsBlock& block)
{
    addHarmonics<Quad> (block);
}
} // namespace glanzwerk::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace glanzwerk
{
HWY_EXPORT (addExciterHarmonicsLanes);
} // namespace glanzwerk

void addExciterHarmonicsWide (const ExciterHarmonicsBlock& block) noexcept
{
    HWY_DYNAMIC_DISPATCH (glanzwerk::addExciterHarmonicsLanes) (block);
}
#endif
