#pragma once

// The inline exponential and logarithm of FastMath.h over whole arrays, as many values per
// instruction as the processor's widest registers hold (the best form chosen at run time). Each
// lane runs the scalar form's operations in the same order, never fused, so every result equals
// fastExp, fastLog, fastPow10 or fastLog10 of the same value bit for bit; values outside their
// ranges (NaN, infinities, zero, negatives, subnormals, |x| > 700) go to the scalar form, which
// hands them to the library as before.
//
// The per-sample detectors of the multiband modules first run their cheap envelope recurrences
// and then take all of a block's logarithms or exponentials here at once.
//
// n values from x into y; x and y may be the same array (no other overlap). Nothing allocates.
namespace fastmath
{
void expBlock (const double* x, double* y, int n) noexcept;
void logBlock (const double* x, double* y, int n) noexcept;
void pow10Block (const double* x, double* y, int n) noexcept;
void log10Block (const double* x, double* y, int n) noexcept;
} // namespace fastmath
