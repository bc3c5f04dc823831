/*
 * Sizes the ring to windowLength + 2 slots, as the header requires; reset empties the deque by
 * making head equal tail.
 */
#include "SlidingMinimum.h"

#include <algorithm>
#include <cstddef>

void SlidingMinimum::prepare (int windowSamples)
{
    windowLength = std::max (1, windowSamples);
    windowValues.assign ((std::size_t) windowLength + 2, 1.0f);
    windowIndices.assign ((std::size_t) windowLength + 2, 0);
    reset();
}

void SlidingMinimum::reset() noexcept
{
    windowHead = 0;
    windowTail = 0;
}
