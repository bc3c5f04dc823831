#include "FastMathBlock.h"

#include "FastMath.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "dsp/FastMathBlock.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include "dsp/FastMathLanes-inl.h"

HWY_BEFORE_NAMESPACE();
namespace glanzwerk::HWY_NAMESPACE
{
using Value = Lanes<hn::ScalableTag<double>>;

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
