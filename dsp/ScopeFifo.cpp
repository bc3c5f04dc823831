/*
 * Fills and drains the scope rings: the writers average a stereo block to mono or copy sample
 * pairs into the slots scope_ring::write hands them, and the readers slide all that
 * scope_ring::read takes into fixed-length windows of the newest samples. The indices are
 * published only after these lambdas have copied.
 */
#include "ScopeFifo.h"

#include <algorithm>
#include <cstring>

namespace scope_ring
{
void slideIntoWindow (float* window, int windowLength,
                      const float* piece1, int count1, const float* piece2, int count2) noexcept
{
    const int total = count1 + count2;
    // Zero or negative when more samples arrive than the window holds; nothing moves and place
    // drops the oldest. Example: window 4, counts 3 and 3 give kept −2, so piece1 copies only its
    // last sample to slot 0 and piece2 fills slots 1 to 3.
    const int kept = windowLength - total;
    if (kept > 0)
        std::memmove (window, window + total, (size_t) kept * sizeof (float));

    // Positions of the new samples end at the window's end; those that would land before its
    // start are older than the window holds and fall out.
    auto place = [window] (int position, const float* source, int count)
    {
        if (position < 0)
        {
            // Skip the overhanging samples at the front, which are the oldest of this piece.
            source -= position;
            count += position;
            position = 0;
        }
        if (count > 0)
            std::memcpy (window + position, source, (size_t) count * sizeof (float));
    };
    place (kept, piece1, count1);
    place (windowLength - count2, piece2, count2);
}
} // namespace scope_ring

int ScopeFifo::pushMono (const float* left, const float* right, int count) noexcept
{
    return scope_ring::write (readIndex, writeIndex, size, count, [&] (int slot, int item, int n)
    {
        for (int i = 0; i < n; ++i)
            data[slot + i] = (left[item + i] + right[item + i]) * 0.5f;
    });
}

int ScopeFifo::pull (std::vector<float>& window) noexcept
{
    return scope_ring::read (readIndex, writeIndex, size, [&] (int slot, int count1, int count2)
    {
        // The second piece always starts at slot 0, where the ring wrapped.
        scope_ring::slideIntoWindow (window.data(), (int) window.size(), data + slot, count1, data, count2);
    });
}

int StereoScopeFifo::push (const float* leftIn, const float* rightIn, int count) noexcept
{
    return scope_ring::write (readIndex, writeIndex, size, count, [&] (int slot, int item, int n)
    {
        std::copy (leftIn + item, leftIn + item + n, left + slot);
        std::copy (rightIn + item, rightIn + item + n, right + slot);
    });
}

int StereoScopeFifo::pull (std::vector<float>& leftWindow, std::vector<float>& rightWindow) noexcept
{
    return scope_ring::read (readIndex, writeIndex, size, [&] (int slot, int count1, int count2)
    {
        scope_ring::slideIntoWindow (leftWindow.data(), (int) leftWindow.size(), left + slot, count1, left, count2);
        scope_ring::slideIntoWindow (rightWindow.data(), (int) rightWindow.size(), right + slot, count1, right, count2);
    });
}
