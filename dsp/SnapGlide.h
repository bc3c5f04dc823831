#pragma once

#include <cmath>

// One step of a one-pole glide: moves now by share of the way to wanted, and once within snap of
// it arrives exactly, so a setting held still is used as it is and not a hair beside it.
inline void glideTowards (double& now, double wanted, double share, double snap) noexcept
{
    now += share * (wanted - now);
    if (std::fabs (wanted - now) < snap)
        now = wanted;
}
