#pragma once

#include <cmath>

// The band between 47 % of the sample rate and the Nyquist frequency (22.56 … 24 kHz at 48 kHz),
// by a fourth-order Butterworth high-pass (bilinear, two sections). The true-peak detector's
// kernel passes this band only partly, yet a clipper fills it and a band-limited reconstruction
// rises with it; the maximizer adds the band's magnitude to the detector's peak. At 48 kHz the
// band comes through within 0.25 dB from 23 kHz and is down 36 dB at 20 kHz, 63 dB at 16 kHz.
// Relative to the sample rate, so the same at every rate. Plain value type: construction sets the
// coefficients, nothing allocates.
struct NyquistBand
{
    static constexpr double edge = 0.47; // −3 dB point as a share of the sample rate

    // Per section: b0 (b2 = b0, b1 = −2·b0), a1, a2.
    double b0[2] = { 1.0, 1.0 }, a1[2] = {}, a2[2] = {};
    double state[2][2] = {}; // transposed direct form II, per section

    NyquistBand() noexcept
    {
        constexpr double pi = 3.14159265358979323846;
        constexpr double q[2] = { 0.54119610014619698, 1.3065629648763766 }; // Butterworth, order 4
        const double k = std::tan (pi * edge);
        for (int s = 0; s < 2; ++s)
        {
            const double norm = 1.0 / (1.0 + k / q[s] + k * k);
            b0[s] = norm;
            a1[s] = 2.0 * (k * k - 1.0) * norm;
            a2[s] = (1.0 - k / q[s] + k * k) * norm;
        }
    }

    void reset() noexcept
    {
        for (auto& section : state)
            section[0] = section[1] = 0.0;
    }

    // One sample in, the band's part of it out (same units).
    double process (double x) noexcept
    {
        for (int s = 0; s < 2; ++s)
        {
            double* z = state[s];
            const double y = b0[s] * x + z[0];
            z[0] = -2.0 * b0[s] * x - a1[s] * y + z[1];
            z[1] = b0[s] * x - a2[s] * y;
            x = y;
        }
        return x;
    }
};
