#pragma once

// The exact complex response of each band of a Linkwitz-Riley 24 dB/oct crossover tree at one
// frequency, from the bilinear Butterworth prototypes: band b < n − 1 is the high-pass squared of
// every lower split, its own low-pass squared and the all-pass of every higher split; the last
// band is the high-pass squared of every split.

#include <cmath>
#include <complex>
#include <vector>

namespace crossover_bands
{
using Complex = std::complex<double>;

inline std::vector<Complex> responses (int bandCount, const float splitHz[], double freqHz, double sampleRate)
{
    constexpr double pi = 3.14159265358979323846;
    std::vector<Complex> bands (bandCount, Complex (1.0, 0.0));
    for (int split = 0; split < bandCount - 1; ++split)
    {
        const double w = std::tan (pi * freqHz / sampleRate) / std::tan (pi * splitHz[split] / sampleRate);
        const Complex d (1.0 - w * w, std::sqrt (2.0) * w);
        const Complex lowPass = 1.0 / d, highPass = -w * w / d, allPass = std::conj (d) / d;
        for (int b = 0; b < bandCount; ++b)
        {
            if (b < split)
                bands[b] *= allPass;
            else if (b == split)
                bands[b] *= lowPass * lowPass;
            else
                bands[b] *= highPass * highPass;
        }
    }
    return bands;
}
} // namespace crossover_bands
