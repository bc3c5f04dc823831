#include "processor/HostBypass.h"

#include <algorithm>

void HostBypass::prepare (double sampleRate, int maxDelaySamples)
{
    // One slot more than the longest delay: the newest sample is written before the oldest is read.
    line.resize (std::max (1, maxDelaySamples + 1));
    writeIndex = 0;
    fadeStep = (float) (1.0 / std::max (1.0, 0.02 * sampleRate));
}

void HostBypass::delay (const float* inputLeft, const float* inputRight, float* outputLeft, float* outputRight,
                        int n, int delaySamples) noexcept
{
    const int length = line.length();
    const int delayed = std::clamp (delaySamples, 0, length - 1);
    int write = writeIndex;

    for (int i = 0; i < n; ++i)
    {
        int read = write - delayed;

        if (read < 0)
            read += length;

        // Write before reading, so that a delay of 0 passes the sample straight through.
        line.left[(size_t) write] = inputLeft[i];
        outputLeft[i] = line.left[(size_t) read];

        if (inputRight != nullptr)
        {
            line.right[(size_t) write] = inputRight[i];
            outputRight[i] = line.right[(size_t) read];
        }

        if (++write >= length)
            write = 0;
    }

    writeIndex = write;
}

void HostBypass::crossfade (float* left, float* right, const float* bypassedLeft, const float* bypassedRight, int n,
                            bool towardsBypass) noexcept
{
    // The first block ever heard starts where the host has set the switch: a project that opens
    // with the plug-in bypassed plays dry from its first sample, with no glimpse of the chain.
    if (! started)
    {
        started = true;
        bypassGain = towardsBypass ? 1.0f : 0.0f;
    }

    if (! towardsBypass && bypassGain <= 0.0f)
        return;

    for (int i = 0; i < n; ++i)
    {
        bypassGain = towardsBypass ? std::min (1.0f, bypassGain + fadeStep) : std::max (0.0f, bypassGain - fadeStep);

        const float g = bypassGain;

        if (g >= 1.0f)
        {
            left[i] = bypassedLeft[i];
            right[i] = bypassedRight[i];
        }
        else
        {
            left[i] += g * (bypassedLeft[i] - left[i]);
            right[i] += g * (bypassedRight[i] - right[i]);
        }
    }
}
