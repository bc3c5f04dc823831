#pragma once

// Runs a check once for each SIMD target the dispatched wide forms were compiled for and this
// processor can run (Highway's own target forcing), so a bit-for-bit comparison with the plain
// form covers every form a user's machine might choose, not only this machine's best.

#include <gtest/gtest.h>
#include <hwy/targets.h>

template <typename Check>
void forEachWideTarget (Check&& check)
{
    for (const int64_t target : hwy::SupportedAndGeneratedTargets())
    {
        SCOPED_TRACE (hwy::TargetName (target));
        hwy::SetSupportedTargetsForTest (target);
        check();
    }
    hwy::SetSupportedTargetsForTest (0);
}
