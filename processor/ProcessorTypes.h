#pragma once

#include <cstddef>
#include <vector>

// Two equally long sample vectors used together as one stereo ring.
struct StereoDelayBuffer
{
    std::vector<float> left;
    std::vector<float> right;

    /** Resizes both channels to length samples of 0. Allocates. */
    void resize (int length)
    {
        left.assign ((size_t) length, 0.0f);
        right.assign ((size_t) length, 0.0f);
    }

    int length() const noexcept { return (int) left.size(); }
};
