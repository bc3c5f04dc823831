/*
 * Builds deterministic stereo test signals and drives a GlanzwerkProcessor with them block by
 * block, as a host would. The fixed-size process cuts the signal into equal blocks and hands their
 * lengths to the general process. That one copies each block's main and sidechain input into one
 * shared buffer, runs processBlock or processBlockBypassed, and copies the main output back.
 */
#include "helpers/ProcessorRunner.h"

#include <algorithm>
#include <cmath>

namespace testing_support
{
StereoSignal makeMusicLikeSignal (double sampleRate, double seconds, juce::int64 seed)
{
    const int length = (int) std::lround (sampleRate * seconds);
    StereoSignal signal { std::vector<float> ((size_t) length), std::vector<float> ((size_t) length) };
    juce::Random random (seed);
    const double partials[] = { 55.0, 110.0, 220.0, 440.0, 1320.0, 3520.0 };
    double lowNoise[2] = {};

    for (int i = 0; i < length; ++i)
    {
        const double t = i / sampleRate;
        // A 2 Hz envelope moves the tone's level between 0.2 and 1.0 of its full size.
        const double envelope = 0.6 + 0.4 * std::sin (2.0 * juce::MathConstants<double>::pi * 2.0 * t);
        double tone = 0.0;

        // Partial k is scaled by 1/(k+1) and its phase is offset by k radians.
        for (size_t k = 0; k < std::size (partials); ++k)
            tone += std::sin (2.0 * juce::MathConstants<double>::pi * partials[k] * t + (double) k) / (double) (k + 1);

        for (int ch = 0; ch < 2; ++ch)
        {
            // A one-pole low-pass with 0.9 feedback smooths white noise for each channel. Both
            // channels draw from the same seeded Random, so left and right differ but every run
            // repeats.
            lowNoise[ch] = 0.9 * lowNoise[ch] + 0.1 * (random.nextDouble() * 2.0 - 1.0);
            const double value = 0.1 * envelope * tone + 0.05 * lowNoise[ch] + 0.01 * (random.nextDouble() * 2.0 - 1.0);
            (ch == 0 ? signal.left : signal.right)[(size_t) i] = (float) value;
        }
    }

    return signal;
}

StereoSignal makeSine (double sampleRate, double seconds, double frequencyHz, float amplitude)
{
    const int length = (int) std::lround (sampleRate * seconds);
    StereoSignal signal { std::vector<float> ((size_t) length), std::vector<float> ((size_t) length) };

    for (int i = 0; i < length; ++i)
        signal.left[(size_t) i] = signal.right[(size_t) i]
            = amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequencyHz * i / sampleRate);

    return signal;
}

StereoSignal process (GlanzwerkProcessor& processor, const StereoSignal& signal, int blockSize, const StereoSignal* sidechain)
{
    std::vector<int> lengths;
    // Equal blocks with a shorter last one: 1000 samples at 256 give 256, 256, 256 and 232.
    for (int start = 0; start < signal.size(); start += blockSize)
        lengths.push_back (std::min (blockSize, signal.size() - start));
    return process (processor, signal, lengths, [] (int) {}, sidechain);
}

StereoSignal process (GlanzwerkProcessor& processor, const StereoSignal& signal, const std::vector<int>& blockLengths,
                      const std::function<void (int start)>& beforeBlock, const StereoSignal* sidechain,
                      const std::function<bool (int start)>& bypassedAt)
{
    // The buffer is sized once for the longest block. setSize for shorter blocks then passes
    // avoidReallocating and keeps that memory.
    const int blockSize = blockLengths.empty() ? 1 : *std::max_element (blockLengths.begin(), blockLengths.end());
    const int mainChannels = processor.getChannelCountOfBus (true, 0);
    // Takes the larger of the input and output counts, so a sidechain input or extra outputs still
    // get channels.
    const int channels = std::max (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
    StereoSignal output { std::vector<float> ((size_t) signal.size()), std::vector<float> ((size_t) signal.size()) };
    juce::AudioBuffer<float> buffer (channels, blockSize);
    juce::MidiBuffer midi;

    int start = 0;
    for (const int n : blockLengths)
    {
        beforeBlock (start);
        buffer.setSize (channels, n, false, false, true);
        // Cleared each block because processing happens in place and would otherwise leave the
        // previous block's output in channels this block does not fill.
        buffer.clear();

        buffer.copyFrom (0, 0, signal.left.data() + start, n);
        // A mono main bus takes only the left signal.
        if (mainChannels > 1)
            buffer.copyFrom (1, 0, signal.right.data() + start, n);

        // The first sidechain channel takes the sidechain's left signal; any later one takes its
        // right.
        if (sidechain != nullptr)
            for (int ch = mainChannels; ch < processor.getTotalNumInputChannels(); ++ch)
                buffer.copyFrom (ch, 0, ((ch - mainChannels) == 0 ? sidechain->left : sidechain->right).data() + start, n);

        // An empty bypassedAt means no block is bypassed.
        if (bypassedAt && bypassedAt (start))
            processor.processBlockBypassed (buffer, midi);
        else
            processor.processBlock (buffer, midi);

        std::copy (buffer.getReadPointer (0), buffer.getReadPointer (0) + n, output.left.begin() + start);
        // With a mono main bus, its single output channel fills both sides of the result.
        const int rightChannel = mainChannels > 1 ? 1 : 0;
        std::copy (buffer.getReadPointer (rightChannel), buffer.getReadPointer (rightChannel) + n, output.right.begin() + start);
        start += n;
    }

    return output;
}
} // namespace testing_support
