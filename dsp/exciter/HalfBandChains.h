#pragma once

#include "HalfBandOversampler.h"

// The half-band oversampler's two polyphase filters over a run, written once and compiled for
// every SIMD target (the best chosen at run time): the four chains (left and right, direct and
// delayed branch) side by side, four to a register where it holds four floats. Each chain runs
// JUCE's float operations in JUCE's order, so every output equals JUCE's bit for bit.

// count input samples of both channels up to 2·count samples per channel (even samples from the
// direct branch, odd ones from the delayed branch).
void halfBandUp (HalfBandOversampler::Branches& b, const float* left, const float* right, int count, float* upLeft,
                 float* upRight) noexcept;

// 2·count samples per channel down to count: the direct branch takes the even samples, the delayed
// branch the odd ones, and each output is the mean of the direct branch's result and the delayed
// branch's previous one (delayed[c], carried over between calls).
void halfBandDown (HalfBandOversampler::Branches& b, float delayed[2], const float* upLeft, const float* upRight, int count,
                   float* left, float* right) noexcept;
