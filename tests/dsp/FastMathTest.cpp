/*
 * Checks the inline fastmath functions against the standard library forms they replace, then
 * checks the block forms against the inline ones. Relative-error bounds are measured over
 * fixed-seed random arguments plus both ends of each range. Exact points, overflow, underflow,
 * subnormal, infinite and NaN arguments are compared separately. The block test runs its whole
 * body once per compiled SIMD target through forEachWideTarget, and requires every output to match
 * the scalar form for block lengths around the lane widths and for in-place use.
 */
#include "EveryTarget.h"
#include "dsp/FastMath.h"
#include "dsp/FastMathBlock.h"
#include "dsp/SameBits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace fast_math_test
{
// The inline forms against the library functions they stand in for, over the ranges the audio
// paths use and beyond: dB detectors (log10 of powers and envelope ratios), gains from dB, the
// exciter's tanh and cube root.
namespace
{
// Log-uniform positive values over [10^lowDecade, 10^highDecade], both ends included.
template <typename Check>
void overDecades (double lowDecade, double highDecade, Check&& check)
{
    // The fixed seed makes every run draw the same arguments, so a failure can be reproduced.
    std::mt19937_64 random (7);
    std::uniform_real_distribution<double> exponent (lowDecade, highDecade);
    // The ends are checked explicitly because uniform_real_distribution draws from the half-open
    // range and never returns highDecade itself.
    check (std::pow (10.0, lowDecade));
    check (std::pow (10.0, highDecade));
    // The 200000 draws give the maximum-error search dense coverage; with 16 decades of log10,
    // that is about 12500 points per decade.
    for (int i = 0; i < 200000; ++i)
        check (std::pow (10.0, exponent (random)));
}
} // namespace

TEST (FastMath, ExponentialAndLogarithmStayWithinTheirBoundsOfTheLibraryForms)
{
    struct Case
    {
        const char* what;
        double (*fast) (double);
        double (*exact) (double);
        double low, high;   // argument range, linear
        bool logUniform;    // draw the argument log-uniformly (positive ranges)
        double bound;       // largest relative error allowed
    };
    // Each bound is relative to the exact value. For exp, pow10 and cbrt the scale is |exact|; for
    // the logs it is the scale chosen below. logUniform ranges are decade exponents, so log covers
    // 1e-307 to 1e307.
    const Case cases[] = {
        { "exp", fastmath::fastExp, [] (double x) { return std::exp (x); }, -700.0, 700.0, false, 1e-15 },
        { "exp near 0", fastmath::fastExp, [] (double x) { return std::exp (x); }, -1.0, 1.0, false, 1e-15 },
        // x·ln10 is rounded once: up to |x|·ln10·2^-53 relative, 1.6e-14 at |x| = 30.
        { "pow10", fastmath::fastPow10, [] (double x) { return std::pow (10.0, x); }, -30.0, 30.0, false, 2e-14 },
        { "pow10 of gains", fastmath::fastPow10, [] (double x) { return std::pow (10.0, x); }, -3.0, 3.0, false, 2e-15 },
        { "log", fastmath::fastLog, [] (double x) { return std::log (x); }, -307.0, 307.0, true, 1e-15 },
        { "log10", fastmath::fastLog10, [] (double x) { return std::log10 (x); }, -13.0, 3.0, true, 1e-15 },
        { "cbrt", fastmath::fastCbrt, [] (double x) { return std::cbrt (x); }, 0.0, 15.0, true, 1e-14 },
    };

    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.what);
        double worst = 0.0;
        const auto check = [&] (double x)
        {
            // Near log's zero at 1 the error counts against max(1, |log x|), as for any log form.
            const double exact = c.exact (x);
            // Without the max(1, …) floor, fastLog(1 + 1e-12) would be judged against an exact
            // value near 1e-12, and any absolute rounding error would look like a huge relative
            // one.
            const double scale = c.fast == fastmath::fastLog || c.fast == fastmath::fastLog10 ? std::max (1.0, std::abs (exact)) : std::abs (exact);
            // Only the running maximum is kept; the assertion after the sweep checks it once for
            // the whole case.
            worst = std::max (worst, std::abs (c.fast (x) - exact) / scale);
        };
        if (c.logUniform)
            overDecades (c.low, c.high, check);
        else
        {
            // This uses a separate seed and a linear draw for signed ranges such as exp's [−700,
            // 700], where a log-uniform draw cannot reach zero or negative arguments.
            std::mt19937_64 random (11);
            std::uniform_real_distribution<double> value (c.low, c.high);
            check (c.low);
            check (c.high);
            for (int i = 0; i < 200000; ++i)
                check (value (random));
        }
        // The inequality is strict, so a case whose worst error equals its bound fails.
        EXPECT_LT (worst, c.bound);
    }
}

TEST (FastMath, TanhStaysWithinAnAbsoluteBoundAndKeepsItsExactPoints)
{
    std::mt19937_64 random (3);
    std::uniform_real_distribution<double> value (-40.0, 40.0);
    double worst = 0.0;
    for (int i = 0; i < 200000; ++i)
    {
        // Even steps draw from [−40, 40]; odd steps scale the draw into [−0.04, 0.04], so the
        // near-zero region, where tanh ≈ x, gets half of the samples.
        const double x = i % 2 == 0 ? value (random) : value (random) * 1e-3;
        // This is an absolute error, not a relative one, because tanh saturates at ±1 and passes
        // through 0.
        worst = std::max (worst, std::abs (fastmath::fastTanh (x) - std::tanh (x)));
    }
    EXPECT_LT (worst, 1e-15);

    // These points must come out exactly, not merely within the bound: zero, saturation at ±30,
    // exp(0), log(1) and cbrt(1).
    EXPECT_EQ (fastmath::fastTanh (0.0), 0.0);
    EXPECT_EQ (fastmath::fastTanh (30.0), 1.0);
    EXPECT_EQ (fastmath::fastTanh (-30.0), -1.0);
    EXPECT_EQ (fastmath::fastExp (0.0), 1.0);
    EXPECT_EQ (fastmath::fastLog (1.0), 0.0);
    EXPECT_EQ (fastmath::fastCbrt (1.0), 1.0);
}

TEST (FastMath, SpecialValuesBehaveAsTheLibraryForms)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        double x;
        double (*fast) (double);
        double (*exact) (double);
    };
    // The cases include exp overflowing to inf at 800 and underflowing to 0 at −800, log of zero
    // giving −inf, a subnormal argument, and infinities. EXPECT_EQ requires the same value as the
    // library.
    const Case cases[] = {
        { 800.0, fastmath::fastExp, [] (double x) { return std::exp (x); } },
        { -800.0, fastmath::fastExp, [] (double x) { return std::exp (x); } },
        { inf, fastmath::fastExp, [] (double x) { return std::exp (x); } },
        { -inf, fastmath::fastExp, [] (double x) { return std::exp (x); } },
        { 0.0, fastmath::fastLog, [] (double x) { return std::log (x); } },
        { 1e-320, fastmath::fastLog, [] (double x) { return std::log (x); } }, // subnormal
        { inf, fastmath::fastLog, [] (double x) { return std::log (x); } },
        { inf, fastmath::fastLog10, [] (double x) { return std::log10 (x); } },
    };
    for (const Case& c : cases)
        EXPECT_EQ (c.fast (c.x), c.exact (c.x)) << c.x;

    // NaN results never compare equal, so they are checked with isnan instead of EXPECT_EQ.
    EXPECT_TRUE (std::isnan (fastmath::fastExp (nan)));
    EXPECT_TRUE (std::isnan (fastmath::fastLog (nan)));
    EXPECT_TRUE (std::isnan (fastmath::fastLog (-1.0)));
    EXPECT_TRUE (std::isnan (fastmath::fastTanh (nan)));
}

TEST (FastMath, BlockFormsGiveTheScalarFormsBitForBitOnEveryTarget)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    using Block = void (*) (const double*, double*, int);
    struct Form
    {
        const char* what;
        Block block;
        double (*scalar) (double);
        double low, high; // arguments drawn uniformly in between
    };
    // The ranges reach past exp's overflow and underflow at ±720 and include negative log
    // arguments. So the block forms must reproduce the scalar forms' out-of-range results too, not
    // only the ordinary ones.
    const Form forms[] = {
        { "exp", fastmath::expBlock, fastmath::fastExp, -720.0, 720.0 },
        { "exp of gains", fastmath::expBlock, fastmath::fastExp, -3.0, 3.0 },
        { "log", fastmath::logBlock, fastmath::fastLog, -1e-300, 1e6 },
        { "log of small values", fastmath::logBlock, fastmath::fastLog, -1e-9, 1e-3 },
        { "pow10", fastmath::pow10Block, fastmath::fastPow10, -40.0, 40.0 },
        { "log10", fastmath::log10Block, fastmath::fastLog10, 0.0, 10.0 },
    };
    // Values outside the fast ranges, sprinkled among ordinary ones so that they meet every lane.
    const double special[] = { 0.0, -0.0, 1.0, -1.0, 1e-320, 2.2250738585072014e-308, 700.0, -700.0, 700.5, 1e308, inf, -inf, nan };

    // The lambda runs once per target, with only that target enabled.
    forEachWideTarget ([&]
    {
        for (const Form& form : forms)
        {
            SCOPED_TRACE (form.what);
            // The seed is reset inside the per-target body, so every target sees identical inputs
            // for each form.
            std::mt19937_64 random (5);
            std::uniform_real_distribution<double> value (form.low, form.high);
            // In the ternary, a pick of 0 (one chance in 20) replaces the ordinary draw with an
            // entry from special.
            std::uniform_int_distribution<int> pick (0, 19);
            // Lengths around the lane widths, and one long block worked in place.
            for (const int n : { 1, 2, 3, 4, 5, 7, 8, 9, 17, 64, 1001 })
            {
                std::vector<double> x ((size_t) n), y ((size_t) n);
                for (double& v : x)
                    v = pick (random) == 0 ? special[(size_t) pick (random) % std::size (special)] : value (random);
                // Only the longest block is worked in place, so that overlapping input and output
                // is checked over many full vectors plus a tail.
                const bool inPlace = n == 1001;
                if (inPlace)
                {
                    // Copying into y keeps x intact, so the scalar reference below still sees the
                    // original inputs.
                    y = x;
                    form.block (y.data(), y.data(), n);
                }
                else
                    form.block (x.data(), y.data(), n);
                // ASSERT_TRUE stops this target's run at the first differing lane, and the message
                // reports n and the input.
                for (int i = 0; i < n; ++i)
                    ASSERT_TRUE (sameBits (y[(size_t) i], form.scalar (x[(size_t) i]))) << "n " << n << " x " << x[(size_t) i];
            }
        }
    });
}
} // namespace fast_math_test
