#include "SectionBank.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "dsp/SectionBank.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include "dsp/WideLanes-inl.h"

HWY_BEFORE_NAMESPACE();
namespace glanzwerk::HWY_NAMESPACE
{
using Band = Lanes<hn::CappedTag<double, 4>>;
constexpr int perGroup = (int) Band::count();

// Bands b … b + perGroup − 1 side by side: the coefficients stateVariableStep reads, the states and
// the running values.
struct BandGroup
{
    Band a1, a2, a3, m0, m1, m2, ic1, ic2, value;
};

// At most four groups over the whole run, count known here so that every state stays in a
// register: the whole bank at once would spill them to memory on every sample.
constexpr int groupsPerRun = 4;

template <int count, typename Update>
inline void runGroups (BandGroup* groups, const double* mono, int n, Update&& update) noexcept
{
    BandGroup g[count];
    for (int k = 0; k < count; ++k)
        g[k] = groups[k];
    for (int i = 0; i < n; ++i)
    {
        const Band x = Band::all (mono[i]);
        for (int k = 0; k < count; ++k)
            g[k].value = update (g[k].value, stateVariableStep (g[k], g[k].ic1, g[k].ic2, x));
    }
    for (int k = 0; k < count; ++k)
        groups[k] = g[k];
}

// Lanes past the last band repeat it and are dropped. update (value, y) gives the new value.
template <typename Update>
inline void feedBank (const FilterStage* stages, FilterState* states, double* values, int bandCount, const double* mono, int n,
                      Update&& update) noexcept
{
    constexpr int maxGroups = (maxBankSections + perGroup - 1) / perGroup;
    const int groupCount = (bandCount + perGroup - 1) / perGroup; // bandCount ≤ maxBankSections (feedSectionBank)
    BandGroup groups[maxGroups];
    for (int q = 0; q < groupCount; ++q)
    {
        const int b = q * perGroup;
        const auto from = [b, bandCount] (auto value) { return gather<Band::D> (b, bandCount, value); };
        groups[q] = { from ([stages] (int i) { return stages[i].a1; }), from ([stages] (int i) { return stages[i].a2; }),
                      from ([stages] (int i) { return stages[i].a3; }), from ([stages] (int i) { return stages[i].m0; }),
                      from ([stages] (int i) { return stages[i].m1; }), from ([stages] (int i) { return stages[i].m2; }),
                      from ([states] (int i) { return states[i].ic1eq; }), from ([states] (int i) { return states[i].ic2eq; }),
                      from ([values] (int i) { return values[i]; }) };
    }

    for (int q = 0; q < groupCount; q += groupsPerRun)
        switch (groupCount - q < groupsPerRun ? groupCount - q : groupsPerRun)
        {
            case 1: runGroups<1> (groups + q, mono, n, update); break;
            case 2: runGroups<2> (groups + q, mono, n, update); break;
            case 3: runGroups<3> (groups + q, mono, n, update); break;
            default: runGroups<4> (groups + q, mono, n, update); break;
        }

    for (int q = 0; q < groupCount; ++q)
    {
        const int b = q * perGroup;
        scatter (groups[q].ic1, b, bandCount, [states] (int i, double x) { states[i].ic1eq = x; });
        scatter (groups[q].ic2, b, bandCount, [states] (int i, double x) { states[i].ic2eq = x; });
        scatter (groups[q].value, b, bandCount, [values] (int i, double x) { values[i] = x; });
    }
}

template <BankFold fold>
inline void feedFolding (const FilterStage* stages, FilterState* states, double* values, int bandCount, const double* mono, int n,
                         double c) noexcept
{
    feedBank (stages, states, values, bandCount, mono, n, [c] (Band value, Band y) { return folded<fold> (value, y, c); });
}

// Highway's dispatch table takes no noexcept function types; nothing here throws.
HWY_FLATTEN void feedSections (const FilterStage* stages, FilterState* states, double* values, int bandCount, const double* mono, int n,
                               BankFold fold, double c)
{
    if (fold == BankFold::sumOfSquares)
        feedFolding<BankFold::sumOfSquares> (stages, states, values, bandCount, mono, n, c);
    else if (fold == BankFold::average)
        feedFolding<BankFold::average> (stages, states, values, bandCount, mono, n, c);
    else
        feedFolding<BankFold::meanSquare> (stages, states, values, bandCount, mono, n, c);
}
} // namespace glanzwerk::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace glanzwerk
{
HWY_EXPORT (feedSections);
} // namespace glanzwerk

void feedSectionBank (const FilterStage* stages, FilterState* states, double* values, int bandCount, const double* mono, int n,
                      BankFold fold, double c) noexcept
{
    if (bandCount <= 0)
        return;

    // Never more sections than the groups on the stack hold.
    HWY_DYNAMIC_DISPATCH (glanzwerk::feedSections) (stages, states, values, bandCount < maxBankSections ? bandCount : maxBankSections,
                                                    mono, n, fold, c);
}
#endif
