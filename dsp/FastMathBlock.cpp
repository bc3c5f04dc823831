#include "FastMathBlock.h"

#include "FastMath.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "dsp/FastMathBlock.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include "dsp/WideLanes-inl.h"

HWY_BEFORE_NAMESPACE();
namespace glanzwerk::HWY_NAMESPACE
{
using Value = Lanes<hn::ScalableTag<double>>;
using D = Value::D;

// 2^n per lane for integers n in −1022 … 1023 (as doubles): (n + 1023) << 52, the bits
// scaleByPowerOfTwo builds.
inline Value powerOfTwo (Value n) noexcept
{
    const hn::RebindToSigned<D> di;
    return { hn::BitCast (D(), hn::ShiftLeft<52> (hn::Add (hn::ConvertTo (di, n.v), hn::Set (di, 1023)))) };
}

// fastExp per lane, for |x| <= 700 in every lane.
inline Value expLanes (Value x) noexcept
{
    Value kd;
    const Value p = fastmath::detail::expPolynomial (fastmath::detail::expReduce (x, kd));
    // k / 2 rounded towards zero, as the scalar form's integer division (kd / 2 is exact).
    const Value half { hn::Trunc ((kd * 0.5).v) };
    return p * powerOfTwo (half) * powerOfTwo (kd - half);
}

inline bool expInRange (Value x) noexcept
{
    return hn::AllTrue (D(), hn::Abs (x.v) <= hn::Set (D(), fastmath::detail::largestExpArgument));
}

// fastLog per lane, for normal positive finite x in every lane.
inline Value logLanes (Value x) noexcept
{
    const hn::RebindToUnsigned<D> du;
    const auto bits = hn::BitCast (du, x.v);
    // The biased exponent under the exponent bits of 2^52 is the double 2^52 + biased exactly.
    const Value twoTo52Plus { hn::BitCast (D(), hn::Or (hn::ShiftRight<52> (bits), hn::Set (du, 0x4330000000000000ULL))) };
    Value e = twoTo52Plus - (4503599627370496.0 + 1023.0);
    Value m { hn::BitCast (D(), hn::Or (hn::And (bits, hn::Set (du, 0x000fffffffffffffULL)), hn::Set (du, 0x3ff0000000000000ULL))) };
    const auto above = m.v > hn::Set (D(), fastmath::detail::rootTwo);
    m = { hn::IfThenElse (above, (m * 0.5).v, m.v) };
    e = e + Value { hn::IfThenElseZero (above, hn::Set (D(), 1.0)) };
    return e * fastmath::detail::ln2 + fastmath::detail::logOfMantissa (m);
}

inline bool logInRange (Value x) noexcept
{
    return hn::AllTrue (D(), hn::And (x.v >= hn::Set (D(), fastmath::detail::smallestNormal),
                                      x.v <= hn::Set (D(), fastmath::detail::largestFinite)));
}

// A whole vector at a time; a group with a value out of range, and the last values, take the
// scalar form.
template <typename Wide, typename InRange, typename Scalar>
inline void runLanes (const double* x, double* y, int n, Wide&& wide, InRange&& inRange, Scalar&& scalar) noexcept
{
    constexpr int lanes = (int) Value::count();
    int i = 0;
    for (; i + lanes <= n; i += lanes)
    {
        const Value v = Value::load (x + i);
        if (inRange (v))
            wide (v).store (y + i);
        else
            for (int j = i; j < i + lanes; ++j)
                y[j] = scalar (x[j]);
    }
    for (; i < n; ++i)
        y[i] = scalar (x[i]);
}

// Highway's dispatch table takes no noexcept function types; nothing here throws.
HWY_FLATTEN void expBlock (const double* x, double* y, int n)
{
    runLanes (x, y, n, [] (Value v) { return expLanes (v); }, [] (Value v) { return expInRange (v); },
              [] (double v) { return fastmath::fastExp (v); });
}

HWY_FLATTEN void logBlock (const double* x, double* y, int n)
{
    runLanes (x, y, n, [] (Value v) { return logLanes (v); }, [] (Value v) { return logInRange (v); },
              [] (double v) { return fastmath::fastLog (v); });
}
} // namespace glanzwerk::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace glanzwerk
{
HWY_EXPORT (expBlock);
HWY_EXPORT (logBlock);
} // namespace glanzwerk

namespace fastmath
{
void expBlock (const double* x, double* y, int n) noexcept
{
    HWY_DYNAMIC_DISPATCH (glanzwerk::expBlock) (x, y, n);
}

void logBlock (const double* x, double* y, int n) noexcept
{
    HWY_DYNAMIC_DISPATCH (glanzwerk::logBlock) (x, y, n);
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
#endif
