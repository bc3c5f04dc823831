#pragma once

#include "FilterCore.h"

// Splits one channel into one to four bands whose sum is an all-pass version of the input (flat
// magnitude). A Linkwitz-Riley tree of 24 dB per octave: at each split point the remaining upper
// signal is cut by two identical Butterworth low-passes and two identical Butterworth high-passes,
// and every band already split off passes a second-order all-pass at each later split point, so
// all bands stay in phase with each other.
//
// Split points glide in the log domain (a quarter of the remaining distance per setSplits call),
// so moving a crossover line does not click. All multiband modules, the display analyser and the
// assistant's mid/side measurement own one each.
//
// Plain value type; nothing allocates, no method locks. Audio thread (or an analysis worker) only.
//
// Preparing is done by the owner, directly on the fields:
//     crossover.sampleRate = fs;  crossover.primed = false;  crossover.reset();
// The next setSplits then places the split points at their targets at once and glides from then on.
struct Crossover
{
    static constexpr int maxBands = 4;
    static constexpr int maxSplits = maxBands - 1;
    static constexpr int channelCount = 2;

    double sampleRate = 48000.0;                         // Hz
    int bandCount = 3;                                   // 1 … 4
    bool primed = false;                                 // splitHz has been set from the targets
    float splitTargetHz[maxSplits] = { 120.0f, 1000.0f, 6000.0f }; // requested, after clamping (Hz)
    float splitHz[maxSplits] = { 120.0f, 1000.0f, 6000.0f };       // smoothed, used for the design (Hz)

    // Low-passes 0 … 2, high-passes 3 … 5, all-passes 6 … 8, one of each per split point.
    // Pass-through sections until the first setSplits.
    FilterStage stages[3 * maxSplits];

    // Filter memory of one split point on one channel.
    struct SplitState
    {
        FilterState lowPass[2];                // the two cascaded low-pass sections
        FilterState highPass[2];               // the two cascaded high-pass sections
        FilterState allPass[maxSplits - 1];    // one per lower band j < split index
    };
    SplitState states[channelCount][maxSplits];

    // Clears the filter memory of both channels; design and split points stay.
    void reset() noexcept;

    // Clamps and stores the band count (to 1 … 4) and the three split targets, moves the smoothed
    // split points one glide step towards them and redesigns all nine sections. Each target lies
    // in 20 Hz … 0.45·fs and at least 1.12 times above the one below it. Called once per processed
    // chunk, not per sample. splits: three frequencies in Hz, lowest first.
    void setSplits (int newBandCount, const float splits[maxSplits]) noexcept;

    // Splits one sample of channel 0 or 1 into bandCount outputs, lowest band first, written to
    // bands[0 … bandCount − 1]. With one band the input passes unchanged.
    void split (int channel, double x, double bands[]) noexcept
    {
        if (bandCount <= 1)
        {
            bands[0] = x;
            return;
        }

        SplitState* channelStates = states[channel];
        const int lastSplit = bandCount - 1;
        for (int i = 0; i < lastSplit; ++i)
        {
            SplitState& s = channelStates[i];
            const FilterStage& lowPass = stages[i];
            const FilterStage& highPass = stages[maxSplits + i];
            const FilterStage& allPass = stages[2 * maxSplits + i];

            const double low = lowPass.process (s.lowPass[1], lowPass.process (s.lowPass[0], x));
            const double high = highPass.process (s.highPass[1], highPass.process (s.highPass[0], x));

            // The lower bands pass this split's all-pass so they keep the phase of the upper ones.
            for (int j = 0; j < i; ++j)
                bands[j] = allPass.process (s.allPass[j], bands[j]);

            bands[i] = low;
            x = high;
        }
        bands[lastSplit] = x;
    }
};
