#pragma once

// Periodic noise with an exactly prescribed spectrum, made by an inverse FFT of bins with the
// wanted magnitudes and random phases. Every bin carries exactly its share of the power, so band
// levels measured on it follow the spectral law without the scatter of ordinary random noise.

#include "../helpers/FourierTransform.h"

#include <cmath>
#include <complex>
#include <cstdint>
#include <utility>
#include <vector>

namespace shaped_noise
{
constexpr double pi = 3.14159265358979323846;

// In-place radix-2 FFT; inverse when sign is +1 (unscaled).
inline void fft (std::vector<std::complex<double>>& data, int sign)
{
    testing_support::fourierTransform (data, sign > 0);
}

// Power density of the shaped noise at f: 1/f (pink) times the tilt around 1 kHz, unscaled.
inline double tiltedPower (double f, double slopeDbPerOctave)
{
    return std::pow (10.0, slopeDbPerOctave * std::log2 (f / 1000.0) / 10.0) / f;
}

// One period of 2^log2Length samples whose power per octave changes by slopeDbPerOctave
// (0 is pink noise: equal power in every octave), from lowestHz up to Nyquist, scaled to the
// given RMS level.
inline std::vector<float> tiltedNoise (double sampleRate, int log2Length, double slopeDbPerOctave, double rms,
                                       std::uint64_t seed, double lowestHz = 10.0)
{
    const size_t n = size_t (1) << log2Length;
    std::vector<std::complex<double>> bins (n);
    std::uint64_t state = seed;
    for (size_t k = 1; k < n / 2; ++k)
    {
        const double f = (double) k * sampleRate / (double) n;
        if (f < lowestHz)
            continue;
        const double power = tiltedPower (f, slopeDbPerOctave);
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        const double phase = 2.0 * pi * (double) (state >> 11) / 9007199254740992.0;
        bins[k] = std::polar (std::sqrt (power), phase);
        bins[n - k] = std::conj (bins[k]);
    }
    fft (bins, +1);

    double sum = 0.0;
    for (const auto& b : bins)
        sum += b.real() * b.real();
    const double scale = rms / std::sqrt (sum / (double) n);

    std::vector<float> samples (n);
    for (size_t i = 0; i < n; ++i)
        samples[i] = (float) (bins[i].real() * scale);
    return samples;
}
} // namespace shaped_noise
