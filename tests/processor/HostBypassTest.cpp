#include "processor/HostBypass.h"

#include <gtest/gtest.h>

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

TEST (HostBypassLine, FadesOverTwentyMillisecondsAndWaitsForTheChainComingBack)
{
    constexpr double rate = 1000.0;   // 20 ms are 20 samples
    constexpr int latency = 7;
    HostBypass bypass;
    bypass.prepare (rate, latency);

    std::vector<float> chain (40, 1.0f), bypassed (40, 3.0f);

    // Towards the bypass: the gain climbs by 1/20 per sample and rests on the delayed input.
    auto out = chain;
    auto outRight = chain;
    bypass.crossfade (out.data(), outRight.data(), bypassed.data(), bypassed.data(), 40, true);

    for (int i = 0; i < 40; ++i)
        ASSERT_NEAR (out[(size_t) i], i < 19 ? 1.0f + 2.0f * (float) (i + 1) / 20.0f : 3.0f, 1e-5) << i;

    EXPECT_TRUE (bypass.isSettledOnBypass());
    EXPECT_EQ (out[21], 3.0f) << "settled, the delayed input passes exactly";

    // A bypassed block without the chain, then back: the delayed input alone for one latency
    // (the chain is still pushing out what it held), then the fade down to the chain.
    auto skipped = ramp (10, 0.0f);
    bypass.bypassInPlace (skipped.data(), nullptr, 10, latency);

    out = chain;
    outRight = chain;
    bypass.crossfade (out.data(), outRight.data(), bypassed.data(), bypassed.data(), 40, false);

    for (int i = 0; i < 40; ++i)
    {
        const float g = i < latency ? 1.0f : std::max (0.0f, 1.0f - (float) (i - latency + 1) / 20.0f);
        ASSERT_NEAR (out[(size_t) i], 1.0f + 2.0f * g, 1e-5) << i;
    }

    EXPECT_FALSE (bypass.isSettledOnBypass());

    // Settled on the chain, its output passes untouched.
    out = { 0.25f, -0.5f };
    outRight = out;
    bypass.crossfade (out.data(), outRight.data(), bypassed.data(), bypassed.data(), 2, false);
    EXPECT_EQ (out, (std::vector<float> { 0.25f, -0.5f }));
}
