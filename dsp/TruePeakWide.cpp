/*
 * Builds truePeakRun and truePeakIntervalRun once for each Highway target and exports a
 * dispatcher, so that the Wide entry points run the best form for the processor. Both take full
 * vectors of consecutive samples and compute one phase across all lanes at a time. Any leftover
 * samples go through the header's one-sample functions, so every output matches the plain form.
 */
#include "TruePeakWide.h"

#undef HWY_TARGET_INCLUDE
// foreach_target re-includes the file named here once per target, so it must name this file as
// seen from the include path.
#define HWY_TARGET_INCLUDE "dsp/TruePeakWide.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include "dsp/WideLanes-inl.h"

HWY_BEFORE_NAMESPACE();
namespace glanzwerk::HWY_NAMESPACE
{
using Samples = Lanes<hn::ScalableTag<float>>;
using D = Samples::D;

// Highway's dispatch table takes no noexcept function types; nothing here throws.
HWY_FLATTEN float truePeakRun (const float (*tapCoefficients)[truePeakPhases], const float* window, int n, float* peaks)
{
    constexpr int lanes = (int) Samples::count();
    const auto zero = hn::Zero (D());
    auto running = zero;
    int j = 0;
    for (; j + lanes <= n; j += lanes)
    {
        // Samples j … j + lanes − 1; tap i reads the samples i places earlier.
        const float* newest = window + truePeakTaps - 1 + j;
        auto peak = zero;
        for (int p = 0; p < truePeakPhases; ++p)
        {
            // Lane k loads sample j + k, i places earlier, so each lane sums its own sample's taps
            // in the plain order.
            const Samples y = truePeakPhaseSum<Samples> (tapCoefficients, p, [newest] (int i) { return Samples::load (newest - i); });
            // A NaN sum counts as 0, as fmax ignores it.
            peak = hn::Max (hn::IfThenZeroElse (hn::IsNaN (y.v), hn::Abs (y.v)), peak);
        }
        if (peaks != nullptr)
            hn::StoreU (peak, D(), peaks + j);
        running = hn::Max (peak, running);
    }

    // If n is smaller than one vector, running stays zero, so the largest value starts at 0 and
    // the scalar loop finishes the rest.
    float largest = hn::GetLane (hn::MaxOfLanes (D(), running));
    for (; j < n; ++j)
    {
        const float peak = truePeakOfOneSample (tapCoefficients, window + truePeakTaps - 1 + j);
        if (peaks != nullptr)
            peaks[j] = peak;
        largest = std::fmax (largest, peak);
    }
    return largest;
}

// truePeakOfInterval lane by lane: the same operations in the same order.
HWY_INLINE hn::Vec<D> intervalPeak (const hn::Vec<D> y[5])
{
    const auto zero = hn::Zero (D());
    auto peak = hn::Max (hn::Abs (y[0]), hn::Abs (y[4]));
    for (int p = 1; p < 4; ++p)
    {
        // curve is the second difference and slope the central difference over two. For y = 0.8,
        // 1.0, 1.0 they are −0.2 and 0.1, so bent is 0.2 and the rise is 0.01 / 0.4 = 0.025,
        // giving 1.025.
        const auto curve = hn::Sub (hn::Add (y[p - 1], y[p + 1]), hn::Add (y[p], y[p]));
        const auto slope = hn::Mul (hn::Sub (y[p + 1], y[p - 1]), hn::Set (D(), 0.5f));
        const auto bent = hn::IfThenElse (hn::Gt (y[p], zero), hn::Neg (curve), curve);
        const auto bends = hn::And (hn::Gt (bent, zero), hn::Le (hn::Abs (slope), bent));
        // The quotient is formed in every lane, but lanes outside the mask take |y[p]| instead, as
        // the plain form's branch does.
        const auto rise = hn::Div (hn::Mul (slope, slope), hn::Add (bent, bent));
        peak = hn::Max (peak, hn::IfThenElse (bends, hn::Add (hn::Abs (y[p]), rise), hn::Abs (y[p])));
    }
    return peak;
}

HWY_FLATTEN void truePeakIntervalRun (const float (*tapCoefficients)[truePeakPhases], const float* window, int n, int delay, float* peaks)
{
    constexpr int lanes = (int) Samples::count();
    int j = 0;
    for (; j + lanes <= n; j += lanes)
    {
        const float* newest = window + truePeakTaps - 1 + j;
        hn::Vec<D> y[5];
        // The interval's ends are the raw samples delay and delay − 1 places behind newest. Phase
        // 0 is exactly the delayed sample, so only phases 1 to 3 are summed.
        y[0] = hn::LoadU (D(), newest - delay);
        y[4] = hn::LoadU (D(), newest + 1 - delay);
        for (int p = 1; p < truePeakPhases; ++p)
            y[p] = truePeakPhaseSum<Samples> (tapCoefficients, p, [newest] (int i) { return Samples::load (newest - i); }).v;
        hn::StoreU (intervalPeak (y), D(), peaks + j);
    }
    for (; j < n; ++j)
        peaks[j] = truePeakIntervalOfOneSample (tapCoefficients, window + truePeakTaps - 1 + j, delay);
}
} // namespace glanzwerk::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace glanzwerk
{
HWY_EXPORT (truePeakRun);
HWY_EXPORT (truePeakIntervalRun);
} // namespace glanzwerk

// The noexcept entry points the header declares simply forward to the dispatcher.
float truePeakRunWide (const float tapCoefficients[truePeakTaps][truePeakPhases], const float* window, int n, float* peaks) noexcept
{
    return HWY_DYNAMIC_DISPATCH (glanzwerk::truePeakRun) (tapCoefficients, window, n, peaks);
}

void truePeakIntervalRunWide (const float tapCoefficients[truePeakTaps][truePeakPhases], const float* window, int n, int delay, float* peaks) noexcept
{
    HWY_DYNAMIC_DISPATCH (glanzwerk::truePeakIntervalRun) (tapCoefficients, window, n, delay, peaks);
}
#endif
