#pragma once

// The modified Bessel function of the first kind, order 0, by its power series: the shape of the
// Kaiser window that the true-peak detector's and the band limit's sinc kernels are cut with.
// Sixty terms reach the last bit of a double for every window shape used here (beta up to 9),
// where the terms have long fallen below the sum's last place.
inline double besselI0 (double x) noexcept
{
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 60; ++k)
    {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
    }
    return sum;
}
