#include "ThirdOctaveBandsWide.h"

#include "ThirdOctaveBands.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "dsp/ThirdOctaveBandsWide.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include "dsp/WideLanes-inl.h"

HWY_BEFORE_NAMESPACE();
namespace glanzwerk::HWY_NAMESPACE
{
using Band = Lanes<hn::CappedTag<double, 4>>;
constexpr int perGroup = (int) Band::count();

// Bands b … b + perGroup − 1 side by side: the coefficients stateVariableStep reads, the states and
// the averages.
struct BandGroup
{
    Band a1, a2, a3, m0, m1, m2, ic1, ic2, energy;
};

// Four groups over the whole run, so every state stays in a register: the whole bank at once
// would spill them to memory on every sample.
constexpr int groupsPerRun = 4;

HWY_FLATTEN void runGroups (BandGroup* groups, const double* mono, int n, double c) noexcept
{
    BandGroup g[groupsPerRun];
    for (int k = 0; k < groupsPerRun; ++k)
        g[k] = groups[k];
    for (int i = 0; i < n; ++i)
    {
        const Band x = Band::all (mono[i]);
        for (int k = 0; k < groupsPerRun; ++k)
        {
            const Band y = stateVariableStep (g[k], g[k].ic1, g[k].ic2, x);
            g[k].energy = averaged (g[k].energy, y * y, c);
        }
    }
    for (int k = 0; k < groupsPerRun; ++k)
        groups[k] = g[k];
}

// Highway's dispatch table takes no noexcept function types; nothing here throws.
HWY_FLATTEN void feedThirdOctaveAverages (const FilterStage* stages, FilterState* states, double* energies, const double* mono, int n,
                                          double c)
{
    // Whole runs of groups; lanes past the last band repeat it and are dropped.
    constexpr int bandsPerRun = groupsPerRun * perGroup;
    constexpr int groupCount = (bandCurveSize + bandsPerRun - 1) / bandsPerRun * groupsPerRun;
    BandGroup groups[groupCount];
    for (int q = 0; q < groupCount; ++q)
    {
        const int b = q * perGroup;
        const auto from = [b] (auto value) { return gather<Band::D> (b, bandCurveSize, value); };
        groups[q] = { from ([stages] (int i) { return stages[i].a1; }), from ([stages] (int i) { return stages[i].a2; }),
                      from ([stages] (int i) { return stages[i].a3; }), from ([stages] (int i) { return stages[i].m0; }),
                      from ([stages] (int i) { return stages[i].m1; }), from ([stages] (int i) { return stages[i].m2; }),
                      from ([states] (int i) { return states[i].ic1eq; }), from ([states] (int i) { return states[i].ic2eq; }),
                      from ([energies] (int i) { return energies[i]; }) };
    }

    for (int q = 0; q < groupCount; q += groupsPerRun)
        runGroups (groups + q, mono, n, c);

    for (int q = 0; q < groupCount; ++q)
    {
        const int b = q * perGroup;
        scatter (groups[q].ic1, b, bandCurveSize, [states] (int i, double x) { states[i].ic1eq = x; });
        scatter (groups[q].ic2, b, bandCurveSize, [states] (int i, double x) { states[i].ic2eq = x; });
        scatter (groups[q].energy, b, bandCurveSize, [energies] (int i, double x) { energies[i] = x; });
    }
}
} // namespace glanzwerk::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace glanzwerk
{
HWY_EXPORT (feedThirdOctaveAverages);
} // namespace glanzwerk

void feedThirdOctaveAveragesWide (const FilterStage stages[bandCurveSize], FilterState states[bandCurveSize],
                                  double energies[bandCurveSize], const double* mono, int n, double c) noexcept
{
    HWY_DYNAMIC_DISPATCH (glanzwerk::feedThirdOctaveAverages) (stages, states, energies, mono, n, c);
}
#endif
