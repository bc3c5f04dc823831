/*
 * An iterative FFT: a bit-reversal reorder, then butterfly passes of doubling length that share
 * one table of twiddle factors.
 */
#pragma once

#include <complex>
#include <utility>
#include <vector>

namespace testing_support
{
// In-place radix-2 transform of a power-of-two length; the inverse leaves out the 1/N.
inline void fourierTransform (std::vector<std::complex<double>>& a, bool inverse)
{
    const size_t n = a.size();
    // j holds i bit-reversed, advanced by a carry from the top bit down; for n = 8, i = 1 gives j
    // = 4.
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap (a[i], a[j]);
    }
    std::vector<std::complex<double>> roots (n / 2);
    for (size_t k = 0; k < n / 2; ++k)
        roots[k] = std::polar (1.0, (inverse ? 2.0 : -2.0) * 3.14159265358979323846 * (double) k / (double) n);
    for (size_t length = 2; length <= n; length <<= 1)
    {
        // A pass of length L uses every (n/L)-th root, so one table of n/2 roots serves all
        // passes.
        const size_t stride = n / length;
        for (size_t start = 0; start < n; start += length)
            for (size_t k = 0; k < length / 2; ++k)
            {
                const std::complex<double> u = a[start + k], v = a[start + k + length / 2] * roots[k * stride];
                a[start + k] = u + v;
                a[start + k + length / 2] = u - v;
            }
    }
}
} // namespace testing_support
