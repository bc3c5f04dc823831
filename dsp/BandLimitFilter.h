#pragma once

// Keeps the maximizer's signal out of the last percent below the Nyquist frequency. There no
// short detector can see a component's phase: its samples can sit near zero while the
// reconstructed wave between them swings to the component's full height, so a limiter that lets
// such content through passes its ceiling on any full-band reconstruction. Clippers fill that band
// with harmonics and their aliases, and bright noise reaches into it. A linear-phase low-pass
// (a Kaiser-windowed sinc of 65 taps): flat within 0.03 dB up to 45 % of the rate (19.8 kHz at
// 44.1 kHz), down 33 dB from 49 %, delaying everything by delaySamples.
//
// Plain value type: construction designs the kernel, nothing allocates.
struct BandLimitFilter
{
    static constexpr int delaySamples = 32;
    static constexpr int taps = 2 * delaySamples + 1;
    static constexpr int blockSamples = 64; // the most process takes at once

    double coefficients[taps]; // symmetric, summing to 1
    double history[taps - 1];  // the last taps − 1 inputs, oldest first

    BandLimitFilter() noexcept;

    // Forgets the signal; the kernel stays.
    void clear() noexcept;

    // Filters count (at most blockSamples) samples: filtered[j] is the low-passed signal at input
    // sample j − delaySamples, delayed[j] that input sample itself. Every output is summed in the
    // same order whatever the block, so blocks of any size give the same bits.
    void process (const double* input, double* filtered, double* delayed, int count) noexcept;
};
