#pragma once

#include <cstring>

// Exact equality of two values, signed zeros and NaNs included: the test for whether a state is
// at its fixed point, where a step must leave every bit as it was.
template <typename T>
inline bool sameBits (T a, T b) noexcept
{
    return std::memcmp (&a, &b, sizeof (T)) == 0;
}
