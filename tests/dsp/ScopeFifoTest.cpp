#include "dsp/ScopeFifo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <numeric>
#include <random>
#include <thread>
#include <type_traits>
#include <vector>

namespace scope_fifo_test
{
namespace
{
constexpr int ringSize = ScopeFifo::size;

// Consecutive values first, first + 1, … (exact in float below 2^24).
std::vector<float> ramp (float first, int count)
{
    std::vector<float> values ((size_t) count);
    std::iota (values.begin(), values.end(), first);
    return values;
}

// Pushes count consecutive values into a mono ring, through both inputs of the mono sum.
int pushRamp (ScopeFifo& fifo, float first, int count)
{
    const std::vector<float> values = ramp (first, count);
    return fifo.pushMono (values.data(), values.data(), count);
}

int pushRamp (StereoScopeFifo& fifo, float first, int count)
{
    const std::vector<float> left = ramp (first, count);
    std::vector<float> right = left;
    for (float& v : right)
        v = -v;
    return fifo.push (left.data(), right.data(), count);
}
} // namespace

TEST (ScopeFifo, HoldsOneSampleLessThanItsSlotsAndDropsWhatDoesNotFit)
{
    auto fifo = std::make_unique<ScopeFifo>();
    EXPECT_EQ (pushRamp (*fifo, 0.0f, 30000), 30000);
    EXPECT_EQ (pushRamp (*fifo, 30000.0f, 5000), ringSize - 1 - 30000); // the rest is dropped
    EXPECT_EQ (pushRamp (*fifo, 90000.0f, 1), 0);                       // full: dropped
    EXPECT_EQ (fifo->writeIndex.load(), ringSize - 1);

    // The waiting samples survive the drops, in order.
    std::vector<float> window (ringSize);
    EXPECT_EQ (fifo->pull (window), ringSize - 1);
    EXPECT_EQ (std::vector<float> (window.begin() + 1, window.end()), ramp (0.0f, ringSize - 1));
    EXPECT_EQ (fifo->readIndex.load(), fifo->writeIndex.load()); // empty again

    // Room again once the reader has taken something; the write wraps to slot 0 in the same call.
    EXPECT_EQ (pushRamp (*fifo, 100.0f, 3), 3);
    EXPECT_EQ (fifo->writeIndex.load(), 2);
    std::vector<float> small (4, -1.0f);
    EXPECT_EQ (fifo->pull (small), 3);
    EXPECT_EQ (small, (std::vector<float> { -1.0f, 100.0f, 101.0f, 102.0f }));
    EXPECT_EQ (fifo->pull (small), 0);
    EXPECT_EQ (small, (std::vector<float> { -1.0f, 100.0f, 101.0f, 102.0f })); // nothing new: kept
}

TEST (ScopeFifo, EmptyOrNegativeWritesChangeNothing)
{
    auto fifo = std::make_unique<ScopeFifo>();
    pushRamp (*fifo, 0.0f, 10);
    std::vector<float> window (8);
    fifo->pull (window);
    pushRamp (*fifo, 10.0f, 5);

    const float unused = 0.0f;
    for (int count : { 0, -1, -40000 })
    {
        EXPECT_EQ (fifo->pushMono (&unused, &unused, count), 0);
        EXPECT_EQ (fifo->readIndex.load(), 10);
        EXPECT_EQ (fifo->writeIndex.load(), 15);
    }
}

TEST (ScopeFifo, MonoWriterStoresTheHalvedSum)
{
    auto fifo = std::make_unique<ScopeFifo>();
    const float left[] = { 1.0f, -0.5f, 0.25f, 3.0f };
    const float right[] = { 1.0f, 0.5f, -0.75f, 0.0f };
    fifo->pushMono (left, right, 4);
    std::vector<float> window (4);
    fifo->pull (window);
    EXPECT_EQ (window, (std::vector<float> { 1.0f, 0.0f, -0.25f, 1.5f }));
}

TEST (ScopeFifo, PullSlidesTheNewestSamplesIntoTheWindow)
{
    // Every pull consumes all waiting samples; the window keeps the newest of them after its
    // older contents, whatever the read position and wrap.
    struct Case
    {
        int readStart; // where reading begins (the ring is advanced there first)
        int waiting;
        int windowLength;
    };
    const Case cases[] = {
        { 0, 5, 8 },               // fewer than the window: slides
        { 0, 8, 8 },               // exactly the window
        { 0, 20, 8 },              // more than the window: only the newest stay
        { ringSize - 3, 7, 16 },   // waiting samples wrap past the end: two pieces
        { ringSize - 3, 30, 16 },  // wrap, and more than the window
        { ringSize - 30, 10, 16 }, // wrap not reached
        { 100, 50, 0 },            // an empty window still consumes
    };

    for (const Case& c : cases)
    {
        auto fifo = std::make_unique<ScopeFifo>();
        auto stereo = std::make_unique<StereoScopeFifo>();
        std::vector<float> scratch (ringSize);
        pushRamp (*fifo, 0.0f, c.readStart);
        fifo->pull (scratch);
        pushRamp (*stereo, 0.0f, c.readStart);
        stereo->pull (scratch, scratch);

        std::vector<float> window (c.windowLength), left (c.windowLength), right (c.windowLength / 2);
        std::iota (window.begin(), window.end(), -1000.0f);
        std::iota (left.begin(), left.end(), -1000.0f);
        std::iota (right.begin(), right.end(), 1000.0f);
        const std::vector<float> before = window, rightBefore = right;

        pushRamp (*fifo, 5000.0f, c.waiting);
        pushRamp (*stereo, 5000.0f, c.waiting);
        ASSERT_EQ (fifo->pull (window), c.waiting);
        ASSERT_EQ (stereo->pull (left, right), c.waiting);

        // Expected: the old contents moved left by c.waiting, then the new samples.
        auto expectedWindow = [&] (const std::vector<float>& old, int length, float sign)
        {
            std::vector<float> all (old);
            for (int i = 0; i < c.waiting; ++i)
                all.push_back (sign * (5000.0f + (float) i));
            return std::vector<float> (all.end() - length, all.end());
        };
        EXPECT_EQ (window, expectedWindow (before, c.windowLength, 1.0f)) << "start " << c.readStart << " waiting " << c.waiting;
        EXPECT_EQ (left, expectedWindow (before, c.windowLength, 1.0f)) << "start " << c.readStart << " waiting " << c.waiting;
        EXPECT_EQ (right, expectedWindow (rightBefore, c.windowLength / 2, -1.0f)) << "start " << c.readStart << " waiting " << c.waiting;

        EXPECT_EQ (fifo->readIndex.load(), (c.readStart + c.waiting) % ringSize);
        EXPECT_EQ (fifo->readIndex.load(), fifo->writeIndex.load());
        EXPECT_EQ (stereo->readIndex.load(), stereo->writeIndex.load());
    }
}

// One producer and one consumer on their own threads. The producer pushes a running count in
// chunks of random size (many larger than the room left) and continues from the first sample that
// was dropped; the consumer pulls into a small window. Every pull must bring exactly the next
// values: nothing lost, duplicated or reordered, and the left and right of a pair never part.
template <typename Fifo>
void stressOneProducerOneConsumer()
{
    constexpr int total = 4000000;
    static_assert (total < (1 << 23), "the count must stay exact in float");
    constexpr bool stereo = std::is_same_v<Fifo, StereoScopeFifo>;

    auto fifo = std::make_unique<Fifo>();
    std::atomic<bool> producerDone { false };

    std::thread producer ([&fifo, &producerDone]
    {
        std::mt19937 random (3);
        std::uniform_int_distribution<int> chunk (0, 1200);
        std::vector<float> left (1200), right (1200);
        int next = 0;
        while (next < total)
        {
            const int count = std::min (chunk (random), total - next);
            for (int i = 0; i < count; ++i)
            {
                const float v = (float) (next + i);
                left[(size_t) i] = stereo ? v : v - 1.0f; // the mono ring stores the mean of both
                right[(size_t) i] = stereo ? -v : v + 1.0f;
            }
            int written;
            if constexpr (stereo)
                written = fifo->push (left.data(), right.data(), count);
            else
                written = fifo->pushMono (left.data(), right.data(), count);
            next += written;
            if (written == 0)
                std::this_thread::yield();
        }
        producerDone = true;
    });

    constexpr int windowLength = 3000;
    std::vector<float> left (windowLength, -1.0f), right (windowLength, 1.0f);
    int received = 0;
    bool intact = true;
    while (received < total)
    {
        // Read the flag before pulling: once the producer is done, an empty pull means the end.
        const bool finished = producerDone;
        int taken;
        if constexpr (stereo)
            taken = fifo->pull (left, right);
        else
            taken = fifo->pull (left);
        if (taken == 0)
        {
            if (finished)
                break;
            std::this_thread::yield();
            continue;
        }
        received += taken;
        if (! intact)
            continue; // keep draining so the producer can finish

        // The window must hold the values just before `received`, oldest first.
        for (int i = 0; i < windowLength && intact; ++i)
        {
            const int value = received - windowLength + i;
            const float expectedLeft = value >= 0 ? (float) value : -1.0f;
            const float expectedRight = value >= 0 ? -(float) value : 1.0f;
            intact = left[(size_t) i] == expectedLeft && (! stereo || right[(size_t) i] == expectedRight);
        }
        EXPECT_TRUE (intact) << "after " << received << " samples";
    }
    producer.join();
    EXPECT_EQ (received, total);
    EXPECT_EQ (fifo->readIndex.load(), fifo->writeIndex.load());
}

TEST (ScopeFifo, OneProducerAndOneConsumerLoseDuplicateAndReorderNothing)
{
    stressOneProducerOneConsumer<ScopeFifo>();
}

TEST (StereoScopeFifo, OneProducerAndOneConsumerLoseDuplicateAndReorderNothing)
{
    stressOneProducerOneConsumer<StereoScopeFifo>();
}
} // namespace scope_fifo_test
