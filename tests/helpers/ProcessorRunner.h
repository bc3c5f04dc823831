#pragma once

#include "processor/GlanzwerkProcessor.h"

#include <functional>
#include <vector>

// Feeds a processor as a host does: a signal cut into host blocks of a given size.
namespace testing_support
{
    struct StereoSignal
    {
        std::vector<float> left, right;

        int size() const { return (int) left.size(); }
    };

    /** Deterministic stereo test material: a few partials over band-limited noise, about −18 dBFS RMS. */
    StereoSignal makeMusicLikeSignal (double sampleRate, double seconds, juce::int64 seed = 1);

    StereoSignal makeSine (double sampleRate, double seconds, double frequencyHz, float amplitude);

    /** Runs signal through processor in blocks of blockSize (the buffer has as many channels as
        the processor's busiest side) and returns the main output. sidechain may be null. */
    StereoSignal process (GlanzwerkProcessor& processor, const StereoSignal& signal, int blockSize,
                          const StereoSignal* sidechain = nullptr);

    /** The same with host blocks of the given lengths in turn (they must add up to the signal's
        length); beforeBlock (start) runs before each block, where a host applies automation. A
        block for which bypassedAt (start) is true goes through processBlockBypassed, as the host's
        bypass switch sends it. */
    StereoSignal process (GlanzwerkProcessor& processor, const StereoSignal& signal, const std::vector<int>& blockLengths,
                          const std::function<void (int start)>& beforeBlock, const StereoSignal* sidechain = nullptr,
                          const std::function<bool (int start)>& bypassedAt = {});
} // namespace testing_support
