#pragma once

#include <cstring>

// Exact equality of two values, signed zeros and NaNs included: the test for reusing the result
// of a pure function whose inputs have not changed.
template <typename T>
inline bool sameBits (T a, T b) noexcept
{
    return std::memcmp (&a, &b, sizeof (T)) == 0;
}

// The last result of a pure function of one value, computed again only when the value changes
// (bit for bit): a settled gain asks for the same power of ten sample after sample.
template <typename Input, typename Result>
struct LastResult
{
    Input input {};
    Result result {};
    bool valid = false;

    template <typename Function>
    Result operator() (Input x, Function&& f) noexcept
    {
        if (! (valid && sameBits (input, x)))
        {
            input = x;
            result = f (x);
            valid = true;
        }
        return result;
    }
};
