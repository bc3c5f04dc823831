#pragma once

#include "FilterCore.h"
#include "StereoFilter.h"

// Splits one channel into one to four bands whose sum is an all-pass version of the input (flat
// magnitude). A Linkwitz-Riley tree of 24 dB per octave: at each split point the remaining upper
// signal is cut by two identical Butterworth low-passes and two identical Butterworth high-passes,
// and every band already split off passes a second-order all-pass at each later split point, so
// all bands stay in phase with each other.
//
// Split points glide in the log domain with a time constant of 37 ms, redesigned every sample
// while they move (steps of a few samples would be heard as a zipper where the bands leave at
// different levels), so moving a crossover line does not click at any rate or host block size. All
// multiband modules, the display analyser and the assistant's mid/side measurement own one each.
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
    static constexpr int runBlockSize = 64; // samples per block of splitStereoRun and splitStereoBlocks
    static constexpr int glideStepSamples = 1; // samples between redesigns while split points glide

    double sampleRate = 48000.0;                         // Hz
    int bandCount = 3;                                   // 1 … 4
    bool primed = false;                                 // splitHz has been set from the targets
    float splitTargetHz[maxSplits] = { 120.0f, 1000.0f, 6000.0f }; // requested, after clamping (Hz)
    float splitHz[maxSplits] = { 120.0f, 1000.0f, 6000.0f };       // smoothed, used for the design (Hz)
    bool gliding = false;   // a split point is still on its way to its target
    int samplesToGlide = 0; // while gliding: samples until the next glide step

    // Low-passes 0 … 2, high-passes 3 … 5, all-passes 6 … 8, one of each per split point.
    // Pass-through sections until the first setSplits.
    FilterStage stages[3 * maxSplits];

    // Filter memory of one split point, both channels side by side (lane 0 left or mid, lane 1
    // right or side).
    struct SplitState
    {
        StereoFilterState lowPass[2];              // the two cascaded low-pass sections
        StereoFilterState highPass[2];             // the two cascaded high-pass sections
        StereoFilterState allPass[maxSplits - 1];  // one per lower band j < split index
    };
    SplitState states[maxSplits];

    // Clears the filter memory of both channels; design and split points stay.
    void reset() noexcept;

    // Clamps and stores the band count (to 1 … 4) and the three split targets. Each target lies
    // in 20 Hz … 0.45·fs and at least 1.12 times above the one below it. Split points far from
    // their targets then glide while splitStereoBlocks runs; those already there take their last
    // rounding step and all nine sections are redesigned. Called once per processed chunk, not per
    // sample. splits: three frequencies in Hz, lowest first.
    void setSplits (int newBandCount, const float splits[maxSplits]) noexcept;

    // Moves the gliding split points on by n samples' time and redesigns all nine sections.
    void glideOver (int n) noexcept;

    // While gliding, every form of splitting steps the split points on once per glideStepSamples
    // samples (the sample count of channel 0 for split), so all forms design alike and the glide
    // takes the same time whatever the chunks. Returns how many samples, at most n, may be split
    // before the next step.
    int glideBefore (int n) noexcept
    {
        if (! gliding)
            return n;
        if (samplesToGlide == 0)
        {
            glideOver (glideStepSamples);
            samplesToGlide = glideStepSamples;
        }
        n = n < samplesToGlide ? n : samplesToGlide;
        samplesToGlide -= n;
        return n;
    }

    // The split points the audio path aims at for the requested ones (Hz, lowest first): each one
    // limited to 20 Hz … 0.45·sampleRate and then raised to at least 1.12 times the one below it,
    // so they always rise even when the requests cross. A NaN request lands on 20 Hz. Pure; the
    // editor draws its crossover lines at these points.
    static void clampSplits (const float requested[maxSplits], double sampleRate, float result[maxSplits]) noexcept;

    // Splits one sample of channel 0 or 1 into bandCount outputs, lowest band first, written to
    // bands[0 … bandCount − 1]. With one band the input passes unchanged.
    void split (int channel, double x, double bands[]) noexcept
    {
        if (channel == 0)
            glideBefore (1);
        splitWith (x, bands, [this, channel] (const FilterStage& stage, StereoFilterState& state, double in)
                   { return processLane (stage, state, channel, in); });
    }

    // Splits one sample of both channels at once (lane 0 channel 0, lane 1 channel 1); each lane
    // of bands[0 … bandCount − 1] equals what split gives for that channel, bit for bit.
    void splitStereo (DoublePair x, DoublePair bands[]) noexcept
    {
        glideBefore (1);
        splitWith (x, bands, [] (const FilterStage& stage, StereoFilterState& state, DoublePair in)
                   { return processStereo (stage, state, in); });
    }

    // Splits n stereo samples at once: bands[b][i] receives band b of sample i (b < bandCount),
    // exactly what splitStereo gives sample by sample. The run is worked one split point at a
    // time, so the sections of a split point overlap across samples instead of each sample
    // waiting for the whole tree. x may be bands[0]; no other overlap is allowed.
    void splitStereoBlock (const DoublePair* x, int n, DoublePair* const bands[maxBands]) noexcept;

    // Splits count stereo samples, input (i) giving sample i as a DoublePair, and calls
    // work (i, bands) for each sample in order with its bandCount bands, exactly as splitStereo
    // would give them. Works in blocks through splitStereoBlock: input is called for a whole
    // block before work, so work may overwrite the samples input has read (in-place processing).
    template <typename Input, typename Work>
    void splitStereoRun (int count, Input&& input, Work&& work) noexcept
    {
        splitStereoBlocks (count, input, [&work] (int start, int n, const DoublePair* const bands[maxBands])
        {
            for (int t = 0; t < n; ++t)
            {
                const DoublePair sample[maxBands] = { bands[0][t], bands[1][t], bands[2][t], bands[3][t] };
                work (start + t, sample);
            }
        });
    }

    // The same in blocks of at most runBlockSize samples: work (start, n, bands) receives samples
    // start … start + n − 1, band b of sample start + t in bands[b][t].
    template <typename Input, typename Work>
    void splitStereoBlocks (int count, Input&& input, Work&& work) noexcept
    {
        DoublePair in[runBlockSize];
        DoublePair storage[maxBands][runBlockSize];
        DoublePair* const bands[maxBands] = { storage[0], storage[1], storage[2], storage[3] };
        for (int start = 0, n; start < count; start += n)
        {
            n = glideBefore (count - start < runBlockSize ? count - start : runBlockSize);
            for (int t = 0; t < n; ++t)
                in[t] = input (start + t);
            splitStereoBlock (in, n, bands);
            work (start, n, bands);
        }
    }

private:
    void redesign() noexcept;

    // Split point i of splitStereoBlock over one block.
    template <int i>
    void splitPoint (const DoublePair* upper, int n, DoublePair* const bands[maxBands]) noexcept;

    // The split tree once for both forms; section (stage, state, x) runs one section.
    template <typename T, typename Section>
    void splitWith (T x, T bands[], Section&& section) noexcept
    {
        if (bandCount <= 1)
        {
            bands[0] = x;
            return;
        }

        const int lastSplit = bandCount - 1;
        for (int i = 0; i < lastSplit; ++i)
        {
            SplitState& s = states[i];
            const FilterStage& lowPass = stages[i];
            const FilterStage& highPass = stages[maxSplits + i];
            const FilterStage& allPass = stages[2 * maxSplits + i];

            const T low = section (lowPass, s.lowPass[1], section (lowPass, s.lowPass[0], x));
            const T high = section (highPass, s.highPass[1], section (highPass, s.highPass[0], x));

            // The lower bands pass this split's all-pass so they keep the phase of the upper ones.
            for (int j = 0; j < i; ++j)
                bands[j] = section (allPass, s.allPass[j], bands[j]);

            bands[i] = low;
            x = high;
        }
        bands[lastSplit] = x;
    }
};
