#pragma once

#include "Crossover.h"

// Split point i (0 … 2) of the crossover's block split where its first low-pass and high-pass
// sections share their state (see splitPointBlock in Crossover.cpp), four lanes at a time: the two
// output mixes of the shared first section as one four-lane mix, the second low-pass and high-pass
// sections (same a1 … a3, their own mixes) side by side, and the lower bands' all-passes two at a
// time. Each lane runs the two-lane form's operations, so the same bits. Returns false, having done
// nothing, where the processor's registers hold fewer than four doubles; the caller then runs the
// two-lane form. Audio-thread safe.
bool splitPointBlockWide (int i, const FilterStage* stages, Crossover::SplitState& s, const DoublePair* upper, int n,
                          DoublePair* const bands[Crossover::maxBands]) noexcept;
