#pragma once

// The true-peak detector's four phase sums over a run of samples, eight samples of one phase at a
// time in a 256-bit AVX register instead of four phases of one sample. Every lane sums its taps
// in the same order with separate multiplies and adds (AVX without FMA), so each phase sum equals
// the four-phase form's bit for bit, and the maxima do too (NaN sums count as 0 in both).
// Compiled for AVX on its own; call it only where truePeakWideAvailable() says so.

// The detector's kernel: four phases of 48 taps, shared with its wide form.
constexpr int truePeakPhases = 4;
constexpr int truePeakTaps = 48;

// Whether the processor has AVX (asked once).
bool truePeakWideAvailable() noexcept;

// window holds taps − 1 = 47 samples of history and then n new samples. For each new sample j
// the largest phase magnitude goes to peaks[j] when peaks is not null; returns the largest over
// all of them (0 for n <= 0). tapCoefficients[i][p]: tap i of phase p.
float truePeakRunWide (const float tapCoefficients[truePeakTaps][truePeakPhases], const float* window, int n, float* peaks) noexcept;
