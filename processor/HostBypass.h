#pragma once

#include "processor/ProcessorTypes.h"

// The host's bypass: the unprocessed input delayed by exactly the latency the processor reports,
// so that switching the plug-in off never moves the song in time against the rest of the mix,
// and a 20 ms crossfade between the chain's output and that delayed input wherever the processor
// sees the switch happen.
//
// The delay line is fed with every input sample, bypassed or not, so that it always holds the
// recent past when the host switches. After a stretch in which the chain did not run, the fade
// back waits until the chain has pushed a whole latency of new input through its own delays.
struct HostBypass
{
    /** Sizes the delay line for delays up to maxDelaySamples and clears it, the crossfade
        settled on the chain's output. Allocates. */
    void prepare (double sampleRate, int maxDelaySamples);

    /** Writes the input into the delay line and hands out the input of delaySamples earlier
        (clamped to the line's size). output may be the input itself; the right channels may be
        null together. */
    void delay (const float* inputLeft, const float* inputRight, float* outputLeft, float* outputRight,
                int n, int delaySamples) noexcept;

    /** The delayed input alone, in place, for a block in which the chain does not run. */
    void bypassInPlace (float* left, float* right, int n, int delaySamples) noexcept;

    /** Moves the crossfade towards the bypass (or back to the chain) and blends the chain's output
        in left and right with the delayed input; leaves the chain's output untouched while the
        fade rests on it. */
    void crossfade (float* left, float* right, const float* bypassedLeft, const float* bypassedRight, int n,
                    bool towardsBypass) noexcept;

    /** The fade rests entirely on the delayed input: the chain need not run. */
    bool isSettledOnBypass() const noexcept { return bypassGain >= 1.0f; }

    StereoDelayBuffer line;
    int writeIndex = 0;
    float bypassGain = 0.0f;     // 0: the chain's output, 1: the delayed input
    float fadeStep = 1.0f;       // per sample: a 20 ms crossfade
    int chainFlushSamples = 0;   // samples the chain still needs before the fade back may start
};
