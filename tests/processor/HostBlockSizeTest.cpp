#include "helpers/ProcessorRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace host_block_size_test
{
using namespace testing_support;

// An offline bounce and real-time playback of the same project must null: the whole chain, every
// module on (dynamic EQ bands, an active Match-EQ correction, four bands everywhere) with
// automation running, gives the same bits at every host block size from the first sample.
//
// The automation lands at the same sample positions in every render: a host with sample-accurate
// automation cuts its blocks where a value changes, so every block sequence is also cut at the
// automation points. What is compared is then only how the host cuts the stream in between.
namespace
{
    constexpr double rate = 44100.0;
    constexpr double seconds = 2.5;
    constexpr int automationStep = 4096; // samples between automation points

    void set (GlanzwerkProcessor& processor, const juce::String& id, float value) { processor.setParameterValue (id, value); }

    void configureEveryModule (GlanzwerkProcessor& processor)
    {
        for (int m = 0; m < Modules::count; ++m)
            set (processor, juce::String (moduleKeys[m]) + "_on", 1.0f);

        // A 48 dB/Okt low cut, dynamic bells and shelves on each channel choice, a high cut.
        struct Band
        {
            float type, freq, gain, q, range, thresh, place;
        };
        const Band bands[Modules::eqBandCount] = {
            { 3, 30, 0, 0.707f, 0, -24, 0 },      { 1, 120, 2, 0.707f, -6, -30, 0 }, { 0, 400, -3, 2.0f, 4, -40, 3 },
            { 0, 1000, 2, 1.0f, -8, -36, 4 },     { 0, 2500, 1, 4.0f, -5, -45, 1 },  { 2, 6000, 2, 0.707f, 3, -50, 2 },
            { 0, 9000, -2, 1.5f, -4, -48, 0 },    { 4, 18000, 0, 0.707f, 0, -24, 0 },
        };
        for (int b = 0; b < Modules::eqBandCount; ++b)
        {
            const Band& band = bands[b];
            set (processor, makeEqBandParamId (b, "used"), 1);
            set (processor, makeEqBandParamId (b, "slope"), 5);
            set (processor, makeEqBandParamId (b, "type"), band.type);
            set (processor, makeEqBandParamId (b, "freq"), band.freq);
            set (processor, makeEqBandParamId (b, "gain"), band.gain);
            set (processor, makeEqBandParamId (b, "q"), band.q);
            set (processor, makeEqBandParamId (b, "range"), band.range);
            set (processor, makeEqBandParamId (b, "thresh"), band.thresh);
            set (processor, makeEqBandParamId (b, "attack"), 3.0f + 4.0f * (float) b);
            set (processor, makeEqBandParamId (b, "place"), band.place);
        }

        for (auto* bandCount : { "dyn_bands", "imp_bands", "exc_bands", "img_bands" })
            set (processor, bandCount, 4);

        for (int k = 0; k < Modules::maxModuleBands; ++k)
        {
            set (processor, makeModuleBandParamId ("dyn", k, "thresh"), -30.0f - 3.0f * (float) k);
            set (processor, makeModuleBandParamId ("dyn", k, "ratio"), 4.0f);
            set (processor, makeModuleBandParamId ("dyn", k, "gain"), -6.0f + 4.0f * (float) k);
            set (processor, makeModuleBandParamId ("imp", k, "punch"), k % 2 == 0 ? 40.0f : -30.0f);
            set (processor, makeModuleBandParamId ("exc", k, "drive"), 50.0f);
            set (processor, makeModuleBandParamId ("exc", k, "mode"), (float) k);
            set (processor, makeModuleBandParamId ("img", k, "width"), 20.0f);
            set (processor, makeModuleBandParamId ("img", k, "stereoize"), 30.0f);
        }

        set (processor, "bass_gain", 2.0f);
        set (processor, "bass_contrast", 40.0f);
        set (processor, "bal_amount", 60.0f);
        set (processor, "max_gain", 6.0f);
        set (processor, "max_tp", 1.0f);
        set (processor, "dither", 3.0f);

        for (int i = 0; i < MatchEqModule::bellCount; ++i)
            processor.matchGainsDb[i].store (i % 2 == 0 ? 1.5f : -1.0f);
    }

    // The automation at position start: continuous parameters of every kind moving in steps,
    // a new Match-EQ correction, a band layout and a filter type changing, a module switched off
    // and on again.
    void automate (GlanzwerkProcessor& processor, int start)
    {
        if (start % automationStep != 0 || start == 0)
            return;
        const int step = start / automationStep;
        const float x = (float) step / 26.0f; // 0 … 1 over the render
        set (processor, "dyn_x1", 80.0f + 400.0f * x);
        set (processor, "dyn_mix", 100.0f - 60.0f * x);
        set (processor, "imp_x2", 900.0f + 1500.0f * x);
        set (processor, makeModuleBandParamId ("exc", 1, "drive"), 50.0f + 40.0f * x);
        set (processor, "exc_mix", 100.0f - 50.0f * x);
        set (processor, makeModuleBandParamId ("img", 2, "width"), 20.0f + 60.0f * x);
        set (processor, makeEqBandParamId (3, "gain"), 2.0f - 8.0f * x);
        set (processor, makeEqBandParamId (4, "freq"), 2500.0f + 2000.0f * x);
        set (processor, makeEqBandParamId (1, "thresh"), -30.0f + 10.0f * x);
        set (processor, "bal_tilt", 1.5f * x);
        set (processor, "bass_hi", 150.0f + 50.0f * x);
        set (processor, "max_gain", 6.0f + 4.0f * x);
        set (processor, "max_ceiling", -1.0f - x);
        set (processor, "in_gain", -2.0f * x);
        set (processor, "out_gain", x);

        if (step == 6)
            for (int i = 0; i < MatchEqModule::bellCount; ++i)
                processor.matchGainsDb[i].store (i % 3 == 0 ? -2.0f : 1.0f);
        if (step == 8)
            set (processor, "imp_bands", 3);
        if (step == 10)
            set (processor, makeEqBandParamId (2, "type"), 1);
        if (step == 12)
            set (processor, "bass_on", 0);
        if (step == 14)
            set (processor, "bass_on", 1);
        if (step == 16)
            set (processor, "compare", 1);
        if (step == 17)
            set (processor, "compare", 0);
    }

    // Blocks of blockSize (0: random lengths of 1 … 3000 from a fixed seed), cut at every
    // automation point as well.
    std::vector<int> blockLengths (int blockSize, int total)
    {
        juce::Random random (54);
        std::vector<int> lengths;
        for (int start = 0; start < total;)
        {
            const int wanted = blockSize > 0 ? blockSize : 1 + random.nextInt (3000);
            const int nextAutomation = (start / automationStep + 1) * automationStep;
            const int n = std::min ({ wanted, total - start, nextAutomation - start });
            lengths.push_back (n);
            start += n;
        }
        return lengths;
    }

    // The host's bypass from one automation point to another: 1.3 s in which every module goes on
    // hearing the song.
    constexpr int bypassStart = 4 * automationStep, bypassEnd = 18 * automationStep;

    StereoSignal render (int blockSize, const StereoSignal& input, bool withBypass = false)
    {
        GlanzwerkProcessor processor;
        configureEveryModule (processor);
        processor.prepareToPlay (rate, blockSize > 0 ? blockSize : 3000);
        return process (processor, input, blockLengths (blockSize, input.size()),
                        [&processor] (int start) { automate (processor, start); }, nullptr,
                        [withBypass] (int start) { return withBypass && start >= bypassStart && start < bypassEnd; });
    }

    double levelDb (const StereoSignal& s, int from, int to)
    {
        double sum = 0.0;
        for (int i = from; i < to; ++i)
            sum += (double) s.left[(size_t) i] * s.left[(size_t) i] + (double) s.right[(size_t) i] * s.right[(size_t) i];
        return 10.0 * std::log10 (sum / (2.0 * (to - from)) + 1.0e-30);
    }

    // The first sample where two renders differ in any bit (−1 when none) and the largest
    // difference in dBFS.
    std::pair<int, double> difference (const StereoSignal& a, const StereoSignal& b)
    {
        const auto sameBits = [] (float x, float y) { return std::memcmp (&x, &y, sizeof (float)) == 0; };
        int first = -1;
        float largest = 0.0f;
        for (size_t i = 0; i < (size_t) a.size(); ++i)
        {
            if (first < 0 && ! (sameBits (a.left[i], b.left[i]) && sameBits (a.right[i], b.right[i])))
                first = (int) i;
            largest = std::max ({ largest, std::abs (a.left[i] - b.left[i]), std::abs (a.right[i] - b.right[i]) });
        }
        return { first, 20.0 * std::log10 (std::max (largest, 1.0e-30f)) };
    }
} // namespace

TEST (HostBlockSize, WholeChainWithAutomationGivesTheSameBitsAtEveryBlockSize)
{
    const auto input = makeMusicLikeSignal (rate, seconds, 7);
    const auto reference = render (512, input);

    for (int blockSize : { 1, 31, 64, 100, 4096, 0 })
    {
        const auto output = render (blockSize, input);
        const auto [first, largestDb] = difference (output, reference);
        std::printf ("block %4d%s: first difference at sample %d, largest %.1f dBFS\n", blockSize,
                     blockSize == 0 ? " (random)" : "", first, first < 0 ? -999.0 : largestDb);
        EXPECT_EQ (first, -1) << "block size " << blockSize << " (0: random), largest difference " << largestDb << " dBFS";
    }
}

TEST (HostBlockSize, BypassStretchGivesTheSameBitsAtEveryBlockSizeAndResumesAsIfUninterrupted)
{
    // The bounce with bypass automation nulls against playback at any block size, and once the
    // 20 ms fade back to the master has ended the next 200 ms sound as they would have without
    // the bypass (the limiter, the compressors and the dynamic bands followed the song meanwhile).
    const auto input = makeMusicLikeSignal (rate, seconds, 7);
    const auto reference = render (512, input, true);

    for (int blockSize : { 1, 100, 4096, 0 })
    {
        const auto [first, largestDb] = difference (render (blockSize, input, true), reference);
        EXPECT_EQ (first, -1) << "block size " << blockSize << " (0: random), largest difference " << largestDb << " dBFS";
    }

    const auto uninterrupted = render (512, input);
    const int from = bypassEnd + (int) std::ceil (0.02 * rate), to = from + (int) (0.2 * rate);
    EXPECT_NEAR (levelDb (reference, from, to), levelDb (uninterrupted, from, to), 0.1);
    EXPECT_GT (levelDb (uninterrupted, from, to) - levelDb (input, from, to), 1.0) << "the master is louder than the input";
}
} // namespace host_block_size_test
