#include "bridge/program/Deadline.h"

#include <gtest/gtest.h>

TEST (Deadline, TimeLeftIsMeasuredAsElapsedTimeAndSurvivesTheCounterWrapping)
{
    constexpr juce::uint32 nearWrap = 0xffffff00u; // 256 ms before the 32-bit counter wraps

    const struct
    {
        juce::uint32 start, now;
        int timeoutMs, expectedLeft;
    } cases[] = {
        { 1000, 1000, 300, 300 },
        { 1000, 1250, 300, 50 },
        { 1000, 1300, 300, 0 },
        { 1000, 5000, 300, 0 },
        { nearWrap, nearWrap + 10, 300, 290 }, // start + time-out lies past the wrap
        { nearWrap, 0x10u, 300, 28 },          // now lies past the wrap: 272 ms elapsed
        { nearWrap, 0x40u, 300, 0 },           // 320 ms elapsed
        { 1000, 1000, 0, 0 },
        { 1000, 1000, -5, 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (bridge::millisecondsLeft (c.start, c.now, c.timeoutMs), c.expectedLeft)
            << "start " << c.start << ", now " << c.now << ", time-out " << c.timeoutMs;
}
