#include "TruePeakWide.h"

#undef HWY_TARGET_INCLUDE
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
            const Samples y = truePeakPhaseSum<Samples> (tapCoefficients, p, [newest] (int i) { return Samples::load (newest - i); });
            // A NaN sum counts as 0, as fmax ignores it.
            peak = hn::Max (hn::IfThenZeroElse (hn::IsNaN (y.v), hn::Abs (y.v)), peak);
        }
        if (peaks != nullptr)
            hn::StoreU (peak, D(), peaks + j);
        running = hn::Max (peak, running);
    }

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
} // namespace glanzwerk::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace glanzwerk
{
HWY_EXPORT (truePeakRun);
} // namespace glanzwerk

float truePeakRunWide (const float tapCoefficients[truePeakTaps][truePeakPhases], const float* window, int n, float* peaks) noexcept
{
    return HWY_DYNAMIC_DISPATCH (glanzwerk::truePeakRun) (tapCoefficients, window, n, peaks);
}
#endif
