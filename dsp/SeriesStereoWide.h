#pragma once

#include "DoublePair.h"
#include "FilterCore.h"

// The steady part of processSeriesStereo (StereoFilter.h), every section busy in every step, with
// two sections side by side where the registers hold four doubles (the best form for this
// processor chosen at run time): lanes 0–1 hold section 2p's left and right, lanes 2–3 section
// 2p + 1's. Each lane runs stateVariableStep's arithmetic, so every value equals the two-lane
// form bit for bit; only half as many instructions run.

// Whether the registers here hold four doubles, so that seriesStereoSteadyWide runs.
bool seriesStereoWideAvailable() noexcept;

// Steps of processSeriesStereo's loop, all of them steady: in[j] is the input taken in the j-th of
// them, out[j] receives the output given in it. waiting, ic1 and ic2 are that loop's arrays and
// are left as it would leave them. Every section must be a state-variable section and
// sectionCount at least 2. Call it only where seriesStereoWideAvailable says so.
void seriesStereoSteadyWide (const FilterStage* const sections[], int sectionCount, int steps, const DoublePair* in, DoublePair* out,
                             DoublePair waiting[], DoublePair ic1[], DoublePair ic2[]) noexcept;
