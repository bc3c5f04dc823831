/*
 * Checks that HalfBandOversampler gives bit-identical results to a JUCE Oversampling object built
 * with a single half-band polyphase IIR stage, for four filter designs and inside
 * forEachWideTarget. For each design the latencies must match, then 40 rounds feed the same stereo
 * input to both: up-sampling, the same tanh change on the left high-rate channel, then
 * down-sampling, with every sample compared after each step. Finally both are reset and a constant
 * block must come out equal.
 */
#include "dsp/EveryTarget.h"
#include "dsp/exciter/HalfBandOversampler.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace
{
// Compares bit patterns, so +0 and −0 count as different, while any two NaNs count as equal
// whatever their bits.
bool sameValue (float a, float b)
{
    return std::memcmp (&a, &b, sizeof a) == 0 || (std::isnan (a) && std::isnan (b));
}

struct Design
{
    // Passed in this order both to addOversamplingStage and to HalfBandOversampler's constructor:
    // up width and stop band, then down width and stop band.
    float widthUp, stopUpDb, widthDown, stopDownDb;
};
} // namespace

TEST (HalfBandOversampler, GivesJucesOversamplerBitForBitOnEveryTarget)
{
    // The exciter's design, JUCE's own two defaults and a short one: odd and even stage counts and
    // different fractional delays. The signal: noise, a stretch so quiet that the filter states
    // fall below JUCE's clearing threshold, a NaN sample, then noise again, in awkward call sizes.
    const Design designs[] = {
        { 0.05f, -90.0f, 0.06f, -75.0f },
        { 0.06f, -70.0f, 0.075f, -60.0f },
        { 0.12f, -70.0f, 0.15f, -60.0f },
        { 0.2f, -40.0f, 0.25f, -35.0f },
    };
    // A fixed seed makes every failing round repeat exactly.
    std::mt19937 random (11);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    // Sizes cycle with round % 8; none exceeds the 512 given to initProcessing and to our
    // constructor.
    const int calls[] = { 512, 1, 37, 512, 200, 3, 511, 64 };

    forEachWideTarget ([&]
    {
        for (const Design& d : designs)
        {
            SCOPED_TRACE (testing::Message() << "width " << d.widthUp << ", stop band " << d.stopUpDb);
            // The argument is the channel count; clearing the stages leaves only the one half-band
            // stage added next, so the factor is 2.
            juce::dsp::Oversampling<float> reference (2);
            reference.clearOversamplingStages();
            reference.addOversamplingStage (juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, d.widthUp, d.stopUpDb, d.widthDown, d.stopDownDb);
            reference.setUsingIntegerLatency (true);
            reference.initProcessing (512);
            HalfBandOversampler ours (d.widthUp, d.stopUpDb, d.widthDown, d.stopDownDb, 512);
            EXPECT_EQ (ours.latencySamples(), reference.getLatencyInSamples());

            for (int round = 0; round < 40; ++round)
            {
                const int n = calls[round % 8];
                // Rounds 10 to 19 run at 1e-9, the quiet stretch; round 25 puts a NaN into
                // left[0], and later rounds must still agree.
                const float level = round >= 10 && round < 20 ? 1e-9f : 0.7f;
                std::vector<float> left ((size_t) n), right ((size_t) n);
                for (int i = 0; i < n; ++i)
                    left[(size_t) i] = level * uniform (random), right[(size_t) i] = level * uniform (random);
                if (round == 25)
                    left[0] = std::nanf ("");

                // Both sides get identical input; JUCE works in place on refLeft and refRight
                // through the block.
                std::vector<float> refLeft = left, refRight = right;
                float* channels[2] = { refLeft.data(), refRight.data() };
                juce::dsp::AudioBlock<float> block (channels, 2, (size_t) n);
                const auto up = reference.processSamplesUp (block);
                ours.up (left.data(), right.data(), n);
                for (int i = 0; i < 2 * n; ++i)
                    ASSERT_TRUE (sameValue (ours.upLeft()[i], up.getSample (0, i)) && sameValue (ours.upRight()[i], up.getSample (1, i)))
                        << "round " << round << ", up sample " << i;

                // Something at the high rate in between, as the exciter does, on both sides alike.
                for (int i = 0; i < 2 * n; ++i)
                {
                    // Only the left high-rate channel is changed, and the same value is written
                    // into both oversamplers' buffers.
                    const float changed = std::tanh (2.0f * up.getSample (0, i));
                    up.setSample (0, i, changed);
                    ours.upLeft()[i] = changed;
                }
                // The down-sampled result lands in refLeft and refRight, which are compared with
                // our left and right.
                reference.processSamplesDown (block);
                ours.down (left.data(), right.data(), n);
                for (int i = 0; i < n; ++i)
                    ASSERT_TRUE (sameValue (left[(size_t) i], refLeft[(size_t) i]) && sameValue (right[(size_t) i], refRight[(size_t) i]))
                        << "round " << round << ", sample " << i;
            }

            // After a reset both start again from rest.
            reference.reset();
            ours.reset();
            std::vector<float> left (64, 0.25f), right (64, -0.25f), refLeft = left, refRight = right;
            float* channels[2] = { refLeft.data(), refRight.data() };
            juce::dsp::AudioBlock<float> block (channels, 2, 64);
            reference.processSamplesUp (block);
            reference.processSamplesDown (block);
            ours.up (left.data(), right.data(), 64);
            ours.down (left.data(), right.data(), 64);
            // Vector equality uses float ==, which is enough here because a constant block after
            // reset carries no NaN.
            EXPECT_EQ (left, refLeft);
            EXPECT_EQ (right, refRight);
        }
    });
}
