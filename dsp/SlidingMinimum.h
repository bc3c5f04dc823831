#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Minimum of the values pushed at the last windowLength sample indices, at amortised constant
// cost: a monotonic deque of (value, index) pairs in a ring. Values rise from head to tail; a new
// value first drops every tail entry that is not smaller, then the head drops entries that have
// left the window. Between those two steps the deque holds up to windowLength + 1 entries (on a
// rising run nothing leaves at the tail), and a ring of head and one-past-tail positions needs one
// spare slot to tell full from empty, so the ring has windowLength + 2 slots.
//
// prepare allocates; reset and push do not. push needs a prepared ring.
struct SlidingMinimum
{
    std::vector<float> windowValues;
    std::vector<std::int64_t> windowIndices;
    int windowHead = 0; // oldest entry
    int windowTail = 0; // one past the newest entry; equal to windowHead when empty
    std::int64_t windowLength = 1;

    // Sizes the ring for windows of windowSamples (at least 1) indices and empties it.
    void prepare (int windowSamples);

    // Empties the deque.
    void reset() noexcept;

    // Enters value at index (indices strictly increasing between pushes) and returns the minimum
    // over the indices index − windowLength + 1 … index.
    float push (float value, std::int64_t index) noexcept
    {
        const int size = (int) windowValues.size();
        while (windowTail != windowHead)
        {
            const int last = windowTail == 0 ? size - 1 : windowTail - 1;
            if (windowValues[(std::size_t) last] < value)
                break;
            windowTail = last;
        }

        windowValues[(std::size_t) windowTail] = value;
        windowIndices[(std::size_t) windowTail] = index;
        windowTail = windowTail + 1 == size ? 0 : windowTail + 1;

        while (windowIndices[(std::size_t) windowHead] <= index - windowLength)
            windowHead = windowHead + 1 == size ? 0 : windowHead + 1;

        return windowValues[(std::size_t) windowHead];
    }
};
