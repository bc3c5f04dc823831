#pragma once

#include <cstdint>

// The last stage of the output: requantises the stereo signal to 24 or 16 bits with triangular
// (TPDF) dither, optionally with first-order noise shaping that moves the requantisation noise
// towards high frequencies. One per processor; the generator is seeded once and never reseeded,
// so the dither sequence is deterministic. Plain value type; process allocates nothing.
enum DitherType
{
    ditherOff = 0,
    dither24Bit = 1,
    dither16Bit = 2,
    dither16BitShaped = 3
};

struct Dither
{
    // State of the 48-bit linear congruential generator of POSIX drand48 (48 bits used).
    std::uint64_t randomState = 4711;
    // Requantisation error of the previous sample per channel (left, right); fed back by the
    // shaped type only.
    double shapingError[2] = { 0.0, 0.0 };

    // Dithers both channels in place, the left channel completely before the right, both drawing
    // from the one generator. type is a DitherType; any value <= 0 leaves the buffers untouched.
    void process (float* left, float* right, int count, int type) noexcept;

    // One generator step: advances the state and returns a value in [0, 1).
    double nextUniform() noexcept;
};
