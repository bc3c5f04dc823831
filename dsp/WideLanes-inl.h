// How the wide forms hold their values in registers: Lanes<D> is one Highway vector (as many
// doubles or floats as the tag D gives) with the operators the plain forms' templates use, so a
// template written once for double also runs on every lane of a vector. Each operator is the
// single IEEE operation per lane, never fused (dsp/ compiles with -ffp-contract=off), so every
// lane computes what the plain form computes on its own value, bit for bit.
//
// Included once per target by a dispatched source (after hwy/foreach_target.h), hence the
// toggling guard instead of #pragma once. The operators are ordinary inline templates, not forced
// inline: the shared templates are compiled for the baseline and may call them; the dispatched
// entry points are flattened (HWY_FLATTEN), which pulls both into one body built for the target.

#if defined(GLANZWERK_WIDE_LANES_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef GLANZWERK_WIDE_LANES_INL_H_
#undef GLANZWERK_WIDE_LANES_INL_H_
#else
#define GLANZWERK_WIDE_LANES_INL_H_
#endif

#include "dsp/DoublePair.h"
#include "dsp/FilterCore.h"

#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace glanzwerk::HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

template <class Tag>
struct Lanes
{
    using D = Tag;
    using Scalar = hn::TFromD<D>;
    hn::Vec<D> v;

    static Lanes all (Scalar x) noexcept { return { hn::Set (D(), x) }; }
    static Lanes load (const Scalar* p) noexcept { return { hn::LoadU (D(), p) }; }
    void store (Scalar* p) const noexcept { hn::StoreU (v, D(), p); }
    static constexpr size_t count() noexcept { return hn::MaxLanes (D()); }
};

template <class D> inline Lanes<D> operator+ (Lanes<D> a, Lanes<D> b) noexcept { return { hn::Add (a.v, b.v) }; }
template <class D> inline Lanes<D> operator- (Lanes<D> a, Lanes<D> b) noexcept { return { hn::Sub (a.v, b.v) }; }
template <class D> inline Lanes<D> operator* (Lanes<D> a, Lanes<D> b) noexcept { return { hn::Mul (a.v, b.v) }; }
template <class D> inline Lanes<D> operator/ (Lanes<D> a, Lanes<D> b) noexcept { return { hn::Div (a.v, b.v) }; }

// A plain number meets lanes as the same value in every lane.
template <class D> inline Lanes<D> operator+ (Lanes<D> a, hn::TFromD<D> b) noexcept { return a + Lanes<D>::all (b); }
template <class D> inline Lanes<D> operator+ (hn::TFromD<D> a, Lanes<D> b) noexcept { return Lanes<D>::all (a) + b; }
template <class D> inline Lanes<D> operator- (Lanes<D> a, hn::TFromD<D> b) noexcept { return a - Lanes<D>::all (b); }
template <class D> inline Lanes<D> operator- (hn::TFromD<D> a, Lanes<D> b) noexcept { return Lanes<D>::all (a) - b; }
template <class D> inline Lanes<D> operator* (Lanes<D> a, hn::TFromD<D> b) noexcept { return a * Lanes<D>::all (b); }
template <class D> inline Lanes<D> operator* (hn::TFromD<D> a, Lanes<D> b) noexcept { return Lanes<D>::all (a) * b; }
template <class D> inline Lanes<D> operator/ (Lanes<D> a, hn::TFromD<D> b) noexcept { return a / Lanes<D>::all (b); }
template <class D> inline Lanes<D> operator/ (hn::TFromD<D> a, Lanes<D> b) noexcept { return Lanes<D>::all (a) / b; }

// The correctly rounded square root per lane, as std::sqrt (found by argument lookup, as std::sqrt
// is by `using std::sqrt` in templates written for both).
template <class D> inline Lanes<D> sqrt (Lanes<D> a) noexcept { return { hn::Sqrt (a.v) }; }

// Lane l of every record in [0, count), read as values (l): records past the end repeat the last
// one, so a short last group computes on real numbers whose results nobody keeps.
template <class D, typename Value>
inline Lanes<D> gather (int first, int count, Value&& value) noexcept
{
    HWY_ALIGN hn::TFromD<D> lanes[hn::MaxLanes (D())];
    for (size_t l = 0; l < hn::MaxLanes (D()); ++l)
        lanes[l] = value (first + (int) l < count ? first + (int) l : count - 1);
    return Lanes<D>::load (lanes);
}

// The inverse of gather: keep (record, value) for the real records of a group.
template <class D, typename Keep>
inline void scatter (Lanes<D> x, int first, int count, Keep&& keep) noexcept
{
    HWY_ALIGN hn::TFromD<D> lanes[hn::MaxLanes (D())];
    x.store (lanes);
    for (int l = 0; l < (int) hn::MaxLanes (D()) && first + l < count; ++l)
        keep (first + l, lanes[l]);
}

// Two stereo pairs side by side where the registers hold four doubles: lanes 0–1 the lower pair
// (left, right), lanes 2–3 the upper one. On narrower targets Quad holds fewer lanes and the
// callers keep to their two-lane forms (hasQuads).
using Quad = Lanes<hn::CappedTag<double, 4>>;
constexpr bool hasQuads = Quad::count() == 4;

#if HWY_TARGET != HWY_SCALAR // a single lane has no halves

using PairLanes = hn::Half<Quad::D>;

// A DoublePair as the vector half it is: on x86 the same register, elsewhere through memory.
inline hn::Vec<PairLanes> pairLanes (DoublePair p) noexcept
{
#if GLANZWERK_DOUBLE_PAIR_SSE2 && HWY_ARCH_X86
    return { p.v };
#else
    HWY_ALIGN double lanes[2];
    p.store (lanes);
    return hn::LoadU (PairLanes(), lanes);
#endif
}

inline DoublePair doublePair (hn::Vec<PairLanes> v) noexcept
{
#if GLANZWERK_DOUBLE_PAIR_SSE2 && HWY_ARCH_X86
    return { v.raw };
#else
    HWY_ALIGN double lanes[2];
    hn::StoreU (v, PairLanes(), lanes);
    return DoublePair::load (lanes);
#endif
}

inline Quad joinPairs (DoublePair low, DoublePair high) noexcept { return { hn::Combine (Quad::D(), pairLanes (high), pairLanes (low)) }; }
inline DoublePair lowHalf (Quad q) noexcept { return doublePair (hn::LowerHalf (PairLanes(), q.v)); }
inline DoublePair highHalf (Quad q) noexcept { return doublePair (hn::UpperHalf (PairLanes(), q.v)); }

// low in both lanes of the lower pair, high in both of the upper one.
inline Quad bothHalves (double low, double high) noexcept { return joinPairs (DoublePair::both (low), DoublePair::both (high)); }

// The upper pair of below as the lower pair, the lower pair of here as the upper one.
inline Quad shiftedByOne (Quad below, Quad here) noexcept { return { hn::ConcatLowerUpper (Quad::D(), here.v, below.v) }; }

// Two state-variable sections' coefficients, one per pair.
struct QuadSection
{
    Quad a1, a2, a3, m0, m1, m2;

    static QuadSection of (const FilterStage& low, const FilterStage& high) noexcept
    {
        return { bothHalves (low.a1, high.a1), bothHalves (low.a2, high.a2), bothHalves (low.a3, high.a3),
                 bothHalves (low.m0, high.m0), bothHalves (low.m1, high.m1), bothHalves (low.m2, high.m2) };
    }
};
#endif
} // namespace glanzwerk::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
