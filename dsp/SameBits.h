#pragma once

#include <cstring>

// Exact equality of two values, signed zeros and NaNs included: the test for reusing the result
// of a pure function whose inputs have not changed.
template <typename T>
inline bool sameBits (T a, T b) noexcept
{
    return std::memcmp (&a, &b, sizeof (T)) == 0;
}
