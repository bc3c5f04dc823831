#pragma once

#include "processor/ProcessorTypes.h"

// The host's bypass: the unprocessed input delayed by exactly the latency the processor reports,
// so that switching the plug-in off never moves the song in time against the rest of the mix,
// and a 20 ms crossfade between the chain's output and that delayed input wherever the processor
// sees the switch happen.
//
// The chain keeps running on the input while the host bypasses it; only its output goes unused.
// An engineer switches the bypass to compare, and expects the master to come back exactly as it
// would have sounded without the interruption: every gain reduction, envelope and filter memory
// has followed the song meanwhile, so the output after the bypass is that of an uninterrupted
// render, and an offline bounce nulls against playback at any host block size. Stopping the chain
// instead would save its cost while bypassed, but it would come back with the states of the
// moment it stopped (or, reset, with states that have yet to catch up with the song), and the
// moment it stops would depend on where the host cuts its blocks. The bypass therefore costs what
// processing costs, which the session already budgets for the plug-in switched on.
struct HostBypass
{
    /** Sizes the delay line for delays up to maxDelaySamples and clears it. The crossfade stays
        where it is: a host that prepares the plug-in again while bypassing it (a restarted
        device) keeps hearing the delayed input, with nothing of the chain faded in. Allocates. */
    void prepare (double sampleRate, int maxDelaySamples);

    /** Writes the input into the delay line and hands out the input of delaySamples earlier
        (clamped to the line's size). output may be the input itself; the right channels may be
        null together. */
    void delay (const float* inputLeft, const float* inputRight, float* outputLeft, float* outputRight,
                int n, int delaySamples) noexcept;

    /** Moves the crossfade towards the bypass (or back to the chain) and blends the chain's output
        in left and right with the delayed input; leaves the chain's output untouched while the
        fade rests on it. The very first call after the first prepare takes the switch at once. */
    void crossfade (float* left, float* right, const float* bypassedLeft, const float* bypassedRight, int n,
                    bool towardsBypass) noexcept;

    StereoDelayBuffer line;
    int writeIndex = 0;
    float bypassGain = 0.0f;     // 0: the chain's output, 1: the delayed input
    float fadeStep = 1.0f;       // per sample: a 20 ms crossfade
    bool started = false;        // a block has been through the crossfade since the first prepare
};
