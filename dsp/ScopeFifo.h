#pragma once

#include <atomic>
#include <vector>

// Lock-free single-producer, single-consumer rings that carry samples from the audio thread to the
// editor: ScopeFifo (mono, for the module analyser) and StereoScopeFifo (sample pairs, for the
// vectorscope).
//
// Index protocol: readIndex is written only by the reader, writeIndex only by the writer, each
// published with one sequentially consistent store after the slots it releases are complete.
// One slot always stays empty, so equal indices mean an empty ring and a ring holds at most
// size − 1 samples. The writer never waits: samples that do not fit are dropped (the waiting ones
// are kept), so a ring nobody reads fills once and then drops every new block.
//
// Both rings are fixed-size value members (held by the processor); nothing here ever allocates
// and no method locks. Exactly one thread may write and one other thread may read.

static_assert (std::atomic<int>::is_always_lock_free, "the scope rings need lock-free indices");

namespace scope_ring
{
// Writer side of the index protocol: copies min(count, free − 1) items in at most two pieces
// (up to the end of the array, then from slot 0) through writeSlots (firstSlot, firstItem, n),
// then publishes the new write index. Returns the number written.
template <typename WriteSlots>
int write (std::atomic<int>& readIndex, std::atomic<int>& writeIndex, int size, int count, WriteSlots&& writeSlots) noexcept
{
    const int r = readIndex.load();
    int w = writeIndex.load();
    if (w >= size)
        w -= size;

    int free = r - w;
    if (w >= r)
        free += size;
    if (count > free - 1)
        count = free - 1;

    if (count <= 0)
    {
        writeIndex.store (w);
        return 0;
    }

    const int first = count < size - w ? count : size - w;
    writeSlots (w, 0, first);
    if (count > first)
        writeSlots (0, first, count - first);

    int next = w + count;
    if (next >= size)
        next -= size;
    writeIndex.store (next);
    return count;
}

// Reader side: takes every sample waiting at this moment as two pieces, oldest first, handed to
// readPieces (firstSlot, count1, count2): count1 slots from firstSlot towards the end of the
// array, then count2 slots from slot 0. Then publishes the new read index. Returns the number taken.
template <typename ReadPieces>
int read (std::atomic<int>& readIndex, std::atomic<int>& writeIndex, int size, ReadPieces&& readPieces) noexcept
{
    const int r = readIndex.load();
    const int w = writeIndex.load();
    int ready = w - r;
    if (ready < 0)
        ready += size;
    if (ready <= 0)
        return 0;

    const int first = ready < size - r ? ready : size - r;
    readPieces (r, first, ready - first);

    int next = r + ready;
    if (next >= size)
        next -= size;
    readIndex.store (next);
    return ready;
}

// Slides newly taken samples into the end of a window of the newest samples: the window's
// contents move left by the number taken (the oldest fall out). When more samples arrive than the
// window holds, only the newest stay. The two pieces are given oldest first.
void slideIntoWindow (float* window, int windowLength,
                      const float* piece1, int count1, const float* piece2, int count2) noexcept;
} // namespace scope_ring

struct ScopeFifo
{
    static constexpr int size = 32768; // slots; about 0.7 s at 48 kHz

    std::atomic<int> readIndex { 0 };  // 0 … size − 1, next slot to read; reader only
    std::atomic<int> writeIndex { 0 }; // 0 … size − 1, next slot to write; writer only
    float data[size] {};

    // Writer (audio thread): writes (left[i] + right[i])·0.5 for as many of the count samples as
    // fit and returns how many were written.
    int pushMono (const float* left, const float* right, int count) noexcept;

    // Reader (message thread): consumes every waiting sample and slides it into the end of the
    // window (oldest first), keeping only the newest window.size() samples. The window keeps its
    // length. Returns the number of samples consumed.
    int pull (std::vector<float>& window) noexcept;
};

// Like ScopeFifo, with one pair of indices for two arrays, so a left sample and its right sample
// always travel together.
struct StereoScopeFifo
{
    static constexpr int size = 32768;

    std::atomic<int> readIndex { 0 };
    std::atomic<int> writeIndex { 0 };
    float left[size] {};
    float right[size] {};

    // Writer (audio thread): writes left[i] and right[i] for as many pairs as fit; returns how
    // many pairs were written.
    int push (const float* leftIn, const float* rightIn, int count) noexcept;

    // Reader (message thread): consumes every waiting pair into the ends of the two windows, as
    // ScopeFifo::pull does. Returns the number of pairs consumed.
    int pull (std::vector<float>& leftWindow, std::vector<float>& rightWindow) noexcept;
};
