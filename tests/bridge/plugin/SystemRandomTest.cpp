/*
 * Checks that randomHexString(n) returns 2n lowercase hex digits, or an empty string for 0, and
 * that 200 tokens of 24 bytes never repeat.
 */
#include "bridge/plugin/SystemRandom.h"

#include <gtest/gtest.h>

#include <set>

TEST (SystemRandom, TokensAreLowercaseHexOfTheAskedLengthAndDoNotRepeat)
{
    std::set<juce::String> seen;

    for (int i = 0; i < 200; ++i)
    {
        const auto token = bridge::randomHexString (24);
        ASSERT_EQ (token.length(), 48);
        ASSERT_TRUE (token.containsOnly ("0123456789abcdef"));
        seen.insert (token);
    }

    EXPECT_EQ (seen.size(), (size_t) 200);
    EXPECT_EQ (bridge::randomHexString (4).length(), 8);
    EXPECT_EQ (bridge::randomHexString (0), "");
}
