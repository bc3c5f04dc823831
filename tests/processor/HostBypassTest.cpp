#include "processor/HostBypass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
    std::vector<float> ramp (int n, float first)
    {
        std::vector<float> samples ((size_t) n);

        for (int i = 0; i < n; ++i)
            samples[(size_t) i] = first + (float) i;

        return samples;
    }
} // namespace

TEST (HostBypassLine, DelaysByTheAskedSamplesUpToItsSize)
{
    // Delay asked, delay given (a line prepared for at most 100 samples).
    const std::pair<int, int> cases[] = { { 0, 0 }, { 1, 1 }, { 78, 78 }, { 100, 100 }, { 250, 100 }, { -5, 0 } };

    for (auto [asked, given] : cases)
    {
        HostBypass bypass;
        bypass.prepare (48000.0, 100);

        // Fed in uneven pieces, in place on the left and into separate outputs on the right.
        auto left = ramp (1000, 1.0f);
        const auto right = ramp (1000, 5001.0f);
        std::vector<float> rightOut (right.size());

        for (int start = 0; start < 1000; start += 333)
        {
            const int n = std::min (333, 1000 - start);
            bypass.delay (left.data() + start, right.data() + start, left.data() + start, rightOut.data() + start, n, asked);
        }

        for (int i = 0; i < 1000; ++i)
        {
            ASSERT_EQ (left[(size_t) i], i < given ? 0.0f : (float) (1 + i - given)) << asked << ", sample " << i;
            ASSERT_EQ (rightOut[(size_t) i], i < given ? 0.0f : (float) (5001 + i - given)) << asked << ", sample " << i;
        }
    }
}

TEST (HostBypassLine, FadesOverTwentyMillisecondsBothWays)
{
    constexpr double rate = 1000.0; // 20 ms are 20 samples
    HostBypass bypass;
    bypass.prepare (rate, 7);

    const std::vector<float> chain (40, 1.0f), bypassed (40, 3.0f);

    // Playing has started on the chain; only then does a switch fade.
    auto first = chain;
    bypass.crossfade (first.data(), first.data(), bypassed.data(), bypassed.data(), 40, false);
    ASSERT_EQ (first, chain);

    // Towards the bypass the gain climbs by 1/20 per sample and rests on the delayed input, which
    // then passes exactly; back, it falls by as much at once (the chain never stopped) and leaves
    // the chain's output untouched once it is down.
    for (const bool towardsBypass : { true, false })
    {
        auto out = chain;
        auto outRight = chain;
        bypass.crossfade (out.data(), outRight.data(), bypassed.data(), bypassed.data(), 40, towardsBypass);

        for (int i = 0; i < 40; ++i)
        {
            const float g = std::min (1.0f, (float) (i + 1) / 20.0f);
            const float expected = 1.0f + 2.0f * (towardsBypass ? g : 1.0f - g);
            ASSERT_NEAR (out[(size_t) i], expected, 1e-5) << (towardsBypass ? "towards the bypass, " : "back, ") << i;
            ASSERT_EQ (outRight[(size_t) i], out[(size_t) i]) << i;
        }
        EXPECT_EQ (out[21], towardsBypass ? 3.0f : 1.0f) << "settled, one side passes exactly";
    }
}
