#include "dsp/NyquistBand.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double pi = 3.14159265358979323846;

// The amplitude of the filter's steady-state answer to a unit sine at hz, by a least-squares fit
// of a sine and a cosine at hz over the last half second of one second.
double steadyAmplitude (double hz, double rate)
{
    NyquistBand band;
    const int total = (int) rate, from = total / 2;
    double ss = 0, cc = 0, sc = 0, ys = 0, yc = 0;
    for (int n = 0; n < total; ++n)
    {
        const double w = 2.0 * pi * hz * n / rate;
        const double y = band.process (std::sin (w));
        if (n < from)
            continue;
        const double s = std::sin (w), c = std::cos (w);
        ss += s * s, cc += c * c, sc += s * c, ys += y * s, yc += y * c;
    }
    const double det = ss * cc - sc * sc;
    return std::hypot ((ys * cc - yc * sc) / det, (yc * ss - ys * sc) / det);
}
} // namespace

TEST (NyquistBand, FollowsTheBilinearButterworthHighPass)
{
    // |H| = 1 / sqrt(1 + (tan(π·0.47) / tan(π·f/rate))^8): fourth order, −3 dB at 47 % of the rate.
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
        for (const double share : { 0.2, 0.4, 0.44, 0.46, 0.47, 0.48, 0.49 })
        {
            const double ratio = std::tan (pi * NyquistBand::edge) / std::tan (pi * share);
            const double expected = 1.0 / std::sqrt (1.0 + std::pow (ratio, 8.0));
            EXPECT_NEAR (steadyAmplitude (share * rate, rate), expected, 1e-6 + 1e-4 * expected) << rate << " Hz, " << share;
        }
}

TEST (NyquistBand, ResetForgetsTheSignal)
{
    NyquistBand band;
    for (int n = 0; n < 100; ++n)
        band.process (n % 2 == 0 ? 1.0 : -1.0);
    band.reset();
    EXPECT_EQ (band.process (0.0), 0.0);
}
