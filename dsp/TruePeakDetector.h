#pragma once

#include "TruePeakWide.h"


// The two interpolation kernels a detector can use, each four phases of a windowed sinc.
enum class TruePeakKernel
{
    // The reconstruction BS.1770 delivery meters make, as ffmpeg's ebur128 filter with peak=true
    // does: a 32-tap Kaiser-windowed sinc (beta 9) per phase, cut off at the Nyquist frequency,
    // each phase scaled to unit gain at DC. Flat to 42 % of the rate (20 kHz at 48 kHz), down
    // 1 dB at 45 % and 3 dB at 47 % on the half-sample phase; the images of content near the
    // Nyquist frequency let it read somewhat above the signal's true height there.
    delivery,
    // A 48-tap Kaiser-windowed sinc (beta 5) per phase: every phase reads a sine up to 46.5 % of
    // the rate (22.3 kHz at 48 kHz) within 0.03 dB of its true height, so content near the Nyquist
    // frequency is seen as a full-band reconstruction shows it.
    sharp,
};

// Estimates the inter-sample peak of one channel by four-times polyphase interpolation with one
// of the two kernels, both laid out in 48 taps centred on the 24th (the delivery kernel's outer
// 16 are zero), so both lag their input by 24 samples. One detector per channel; the owner keeps
// the running maximum. Plain value type: construction fills the kernel, nothing ever allocates.
struct TruePeakDetector
{
    static constexpr int phases = truePeakPhases;
    static constexpr int taps = truePeakTaps;
    // How far the output lags the input: the middle of the kernel.
    static constexpr int delaySamples = taps / 2;

    // Interpolation kernel, tap-major: tapCoefficients[i][p] is tap i of phase p. Phase 0 is a pure
    // delay of 24 samples; phases 1 to 3 interpolate a quarter, a half and three quarters of a
    // sample after it.
    float tapCoefficients[taps][phases];
    // The last 48 input samples stored twice (positions p and p + 48), so that any 48 consecutive
    // samples can be read without wrapping.
    float history[2 * taps];
    int writePosition = 0; // 0 … 47, where the next sample goes

    explicit TruePeakDetector (TruePeakKernel kernel = TruePeakKernel::delivery) noexcept;

    // Clears the history (the owner does this on its reset); the kernel stays.
    void clear() noexcept;

    // Pushes one sample and returns the largest magnitude of the four interpolated phases at the
    // current position, delaySamples behind the input. Never negative.
    float process (float sample) noexcept
    {
        history[writePosition] = sample;
        history[writePosition + taps] = sample;
        writePosition = writePosition + 1 == taps ? 0 : writePosition + 1;

        // x_i = newest − i: the window of the last 48 samples read backwards.
        return peakAt (history + writePosition + taps - 1);
    }

    // The largest magnitude of the four phases for the sample at newest, given the 47 before it.
    float peakAt (const float* newestFirst) const noexcept { return truePeakOfOneSample (tapCoefficients, newestFirst); }

    // Pushes count samples and returns the largest output that process would have returned for
    // any of them (0 for count <= 0), with the same arithmetic (see wideBlocks).
    float processBlock (const float* samples, int count) noexcept;

    // Pushes count samples and writes to peaks[j] what process would have returned for sample j,
    // with the same arithmetic.
    void processEach (const float* samples, float* peaks, int count) noexcept;

    // Pushes count samples and writes to peaks[j] the estimated largest magnitude of the kernel's
    // continuous reconstruction between the sample delaySamples before sample j and the one after
    // it (see truePeakOfInterval): the quarter-sample points refined by the parabolas through
    // them, within 0.09 dB. Finite samples.
    void processIntervals (const float* samples, float* peaks, int count) noexcept;

    // Blocks as many samples at a time as the widest registers hold (false: one sample at a time,
    // the plain form); the same bits either way.
    bool wideBlocks = true;

private:
    enum class Output
    {
        phasePeaks,
        intervalPeaks
    };
    float run (const float* samples, int count, float* peaks, Output output) noexcept;
};
