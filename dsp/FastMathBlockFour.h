#pragma once

// The four-lane (AVX2) forms behind fastmath::expBlock and logBlock, compiled for AVX2 on their
// own in FastMathBlockFour.cpp; called only where the processor has AVX2. Same contract as the
// two-lane forms in FastMathBlock.h.
#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
#define GLANZWERK_FAST_MATH_FOUR_LANES 1

namespace fastmath
{
void expBlockFour (const double* x, double* y, int n) noexcept;
void logBlockFour (const double* x, double* y, int n) noexcept;
} // namespace fastmath
#endif
