#pragma once

// Independent true-peak readings for checking the maximizer's ceiling from outside: the reading
// of ffmpeg's ebur128 filter with peak=true, and the full-band sixteen-times reconstruction that
// stands for the continuous signal. Plain double arithmetic, no code of the plug-in's own detector.

#include "LoudnessSignals.h"
#include "../helpers/FourierTransform.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numeric>
#include <vector>

namespace true_peak_reference
{
using loudness_signals::pi;
using loudness_signals::Stereo;

inline double toDb (double linear) { return linear > 0.0 ? 20.0 * std::log10 (linear) : -200.0; }

inline double besselI0 (double x)
{
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 60; ++k)
    {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
    }
    return sum;
}

// The BS.1770 true peak as ffmpeg's ebur128 filter measures it with peak=true: the signal
// resampled to 192 kHz, and the largest magnitude of the resampled points. Its resampler is a
// Kaiser-windowed sinc (beta 9) of 32 taps cut off at the input's Nyquist frequency, each phase
// scaled to unit gain at DC, in double. The 192 kHz points fall on a grid of rate/192000 input
// samples: four per sample at 48 kHz, 640 in 147 samples at 44.1 kHz, two at 96 kHz, so at 96 kHz
// ffmpeg reads half-sample points only. Agrees with ffmpeg 5.1 to its 0.001 display on sines and
// on the maximizer benchmark's outputs.
struct FfmpegTruePeak
{
    static constexpr int taps = 32, centre = 16;
    static constexpr double beta = 9.0;
    long long phases = 1, step = 1;            // point m lies m·step/phases input samples in
    std::vector<double> kernel;                // [phase][tap]; tap i weighs the sample centre − i after the point's own

    explicit FfmpegTruePeak (double sampleRate)
    {
        const long long in = std::llround (sampleRate), out = 192000;
        const long long common = std::gcd (in, out);
        phases = out / common;
        step = in / common;
        kernel.resize ((size_t) (phases * taps));
        for (long long p = 0; p < phases; ++p)
        {
            double sum = 0.0;
            for (int i = 0; i < taps; ++i)
            {
                const double t = (i - centre) + (double) p / (double) phases; // from tap i's sample to the point
                const double sinc = t == 0.0 ? 1.0 : std::sin (pi * t) / (pi * t);
                const double w = 2.0 * t / taps;
                const double value = sinc * besselI0 (beta * std::sqrt (std::max (1.0 - w * w, 0.0)));
                kernel[(size_t) (p * taps + i)] = value;
                sum += value;
            }
            for (int i = 0; i < taps; ++i)
                kernel[(size_t) (p * taps + i)] /= sum;
        }
    }

    // The largest magnitude of the 192 kHz points of one channel (zero outside it).
    double peak (const std::vector<float>& x) const
    {
        const long long size = (long long) x.size();
        double largest = 0.0;
        for (long long m = 0; m * step < (size + centre) * phases; ++m)
        {
            const long long at = m * step / phases, p = m * step % phases;
            const double* k = kernel.data() + (size_t) (p * taps);
            double y = 0.0;
            for (int i = 0; i < taps; ++i)
            {
                const long long n = at + centre - i;
                if (n >= 0 && n < size)
                    y += k[i] * x[(size_t) n];
            }
            largest = std::max (largest, std::fabs (y));
        }
        return largest;
    }
};

// The full-band sixteen-times reconstruction: the spectrum of the whole signal (zero-padded to a
// power of two) padded with zeros to sixteen times its length and transformed back, so every
// component up to the Nyquist frequency counts, the Nyquist bin split between both ends. Computed
// as fifteen fractional shifts of the spectrum, left and right as the real and imaginary parts of
// one complex signal (a real signal shifted stays real). Returns the largest magnitude of either
// channel.
inline double fullBandSixteenTimesPeak (const Stereo& s)
{
    size_t n = 1;
    while (n < s.left.size() + 64)
        n <<= 1;
    std::vector<std::complex<double>> spectrum (n), shifted (n);
    double largest = 0.0;
    for (size_t i = 0; i < s.left.size(); ++i)
    {
        spectrum[i] = { s.left[i], s.right[i] };
        largest = std::max ({ largest, std::fabs ((double) s.left[i]), std::fabs ((double) s.right[i]) });
    }
    testing_support::fourierTransform (spectrum, false);
    for (int p = 1; p < 16; ++p)
    {
        const double shift = p / 16.0;
        for (size_t k = 0; k < n; ++k)
        {
            const double frequency = k < n / 2 ? (double) k : (double) k - (double) n; // in bins
            shifted[k] = k == n / 2 ? spectrum[k] * std::cos (pi * shift)
                                    : spectrum[k] * std::polar (1.0, 2.0 * pi * frequency * shift / (double) n);
        }
        testing_support::fourierTransform (shifted, true);
        for (const std::complex<double>& v : shifted)
            largest = std::max ({ largest, std::fabs (v.real()) / (double) n, std::fabs (v.imag()) / (double) n });
    }
    return largest;
}

struct Peaks
{
    double ffmpegDb, sixteenTimesDb;
};

// Both readings of a stereo signal at a sample rate, in dB: the larger channel each.
inline Peaks truePeaks (const Stereo& s, double sampleRate)
{
    const FfmpegTruePeak ffmpeg (sampleRate);
    return { toDb (std::max (ffmpeg.peak (s.left), ffmpeg.peak (s.right))), toDb (fullBandSixteenTimesPeak (s)) };
}

} // namespace true_peak_reference
