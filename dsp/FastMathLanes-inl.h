// FastMath.h's inline exponential, logarithm, tanh and cube root on every lane of a vector, from
// the same shared halves (fastmath::detail) as the scalar forms, so each lane gives the scalar
// form's bits within the ranges below. Per target, like WideLanes-inl.h; the caller sends values
// outside the ranges to the scalar forms.

#if defined(GLANZWERK_FAST_MATH_LANES_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef GLANZWERK_FAST_MATH_LANES_INL_H_
#undef GLANZWERK_FAST_MATH_LANES_INL_H_
#else
#define GLANZWERK_FAST_MATH_LANES_INL_H_
#endif

#include "dsp/FastMath.h"
#include "dsp/WideLanes-inl.h"

HWY_BEFORE_NAMESPACE();
namespace glanzwerk::HWY_NAMESPACE
{
// 2^n per lane for integers n in −1022 … 1023 (as doubles): (n + 1023) << 52, the bits
// scaleByPowerOfTwo builds. n + 1023 is taken from the low bits of the exact sum 2^52 + 1023 + n,
// cheaper than a conversion to integers; the shift drops that sum's exponent bits.
template <class D>
inline Lanes<D> powerOfTwo (Lanes<D> n) noexcept
{
    const hn::RebindToUnsigned<D> du;
    return { hn::BitCast (D(), hn::ShiftLeft<52> (hn::BitCast (du, (n + (4503599627370496.0 + 1023.0)).v))) };
}

// fastExp per lane, for |x| <= 700 in every lane.
template <class D>
inline Lanes<D> expLanes (Lanes<D> x) noexcept
{
    Lanes<D> kd;
    const Lanes<D> p = fastmath::detail::expPolynomial (fastmath::detail::expReduce (x, kd));
    // k / 2 rounded towards zero, as the scalar form's integer division (kd / 2 is exact).
    const Lanes<D> half { hn::Trunc ((kd * 0.5).v) };
    return p * powerOfTwo (half) * powerOfTwo (kd - half);
}

template <class D>
inline bool expInRange (Lanes<D> x) noexcept
{
    return hn::AllTrue (D(), hn::Abs (x.v) <= hn::Set (D(), fastmath::detail::largestExpArgument));
}

// fastLog per lane, for normal positive finite x in every lane.
template <class D>
inline Lanes<D> logLanes (Lanes<D> x) noexcept
{
    const hn::RebindToUnsigned<D> du;
    const auto bits = hn::BitCast (du, x.v);
    // The biased exponent under the exponent bits of 2^52 is the double 2^52 + biased exactly.
    const Lanes<D> twoTo52Plus { hn::BitCast (D(), hn::Or (hn::ShiftRight<52> (bits), hn::Set (du, 0x4330000000000000ULL))) };
    Lanes<D> e = twoTo52Plus - (4503599627370496.0 + 1023.0);
    Lanes<D> m { hn::BitCast (D(), hn::Or (hn::And (bits, hn::Set (du, 0x000fffffffffffffULL)), hn::Set (du, 0x3ff0000000000000ULL))) };
    const auto above = m.v > hn::Set (D(), fastmath::detail::rootTwo);
    m = { hn::IfThenElse (above, (m * 0.5).v, m.v) };
    e = e + Lanes<D> { hn::IfThenElseZero (above, hn::Set (D(), 1.0)) };
    return e * fastmath::detail::ln2 + fastmath::detail::logOfMantissa (m);
}

template <class D>
inline bool logInRange (Lanes<D> x) noexcept
{
    return hn::AllTrue (D(), hn::And (x.v >= hn::Set (D(), fastmath::detail::smallestNormal),
                                      x.v <= hn::Set (D(), fastmath::detail::largestFinite)));
}

// fastTanh per lane, for finite x: the same clamp to ±20, then the shared last step.
template <class D>
inline Lanes<D> tanhLanes (Lanes<D> x) noexcept
{
    const auto limit = hn::Set (D(), 20.0);
    const Lanes<D> clamped { hn::IfThenElse (x.v < hn::Neg (limit), hn::Neg (limit), hn::IfThenElse (x.v > limit, limit, x.v)) };
    return fastmath::detail::tanhFromExp (expLanes (clamped + clamped));
}

// fastCbrt per lane, for x in 1 … 1e240 (its logarithm over three stays far inside exp's range).
template <class D>
inline Lanes<D> cbrtLanes (Lanes<D> x) noexcept
{
    return expLanes (logLanes (x) * (1.0 / 3.0));
}
} // namespace glanzwerk::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
