#pragma once

#include "DoublePair.h"
#include "FilterCore.h"

// Filter memory of one section for two lanes: the left and right channel, or two sections run
// side by side. Lane c holds exactly what a FilterState of channel c would hold.
struct StereoFilterState
{
    alignas (16) double ic1eq[2] {};
    alignas (16) double ic2eq[2] {};
};

// Both lanes through one section at once; lane c of the result and of the state equal what
// stage.process gives on channel c's own FilterState, bit for bit.
inline DoublePair processStereo (const FilterStage& stage, StereoFilterState& state, DoublePair x) noexcept
{
    DoublePair ic1 = DoublePair::load (state.ic1eq), ic2 = DoublePair::load (state.ic2eq);
    const DoublePair y = stage.step (ic1, ic2, x);
    ic1.store (state.ic1eq);
    ic2.store (state.ic2eq);
    return y;
}

// Lane c alone through the section, for code that still runs one channel at a time.
inline double processLane (const FilterStage& stage, StereoFilterState& state, int c, double x) noexcept
{
    return stage.step (state.ic1eq[c], state.ic2eq[c], x);
}
