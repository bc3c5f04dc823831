#pragma once

// Independent true-peak readings for checking the maximizer's ceiling from outside: a four-times
// reconstruction as ffmpeg's ebur128 filter makes it with peak=true, and a band-limited
// sixteen-times one that stands for the continuous signal. Plain double arithmetic, no code of
// the plug-in's own detector.

#include "LoudnessSignals.h"

#include <algorithm>
#include <cmath>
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

// A polyphase interpolator: phase p of `phases` gives the signal p/phases of a sample after a
// sample, with a Kaiser-windowed sinc cut off at the input's Nyquist frequency.
struct Interpolator
{
    int phases, taps, centre;
    std::vector<double> kernel; // [phase][tap]; tap i weighs the sample centre − i places after the point's own

    Interpolator (int phaseCount, int tapCount, int centreTap, double beta, bool unitDcPerPhase)
        : phases (phaseCount), taps (tapCount), centre (centreTap), kernel ((size_t) (phaseCount * tapCount))
    {
        for (int p = 0; p < phases; ++p)
        {
            double sum = 0.0;
            for (int i = 0; i < taps; ++i)
            {
                const double t = (i - centre) + (double) p / phases; // from tap i's sample to the point
                const double sinc = t == 0.0 ? 1.0 : std::sin (pi * t) / (pi * t);
                const double w = 2.0 * t / taps;
                const double value = sinc * besselI0 (beta * std::sqrt (std::max (1.0 - w * w, 0.0)));
                kernel[(size_t) (p * taps + i)] = value;
                sum += value;
            }
            for (int i = 0; i < taps; ++i)
                kernel[(size_t) (p * taps + i)] /= unitDcPerPhase ? sum : besselI0 (beta);
        }
    }

    // Phase p after sample `at` (x taken as zero outside), in double.
    double value (const std::vector<double>& x, long at, int p) const
    {
        double y = 0.0;
        const double* k = kernel.data() + (size_t) (p * taps);
        for (int i = 0; i < taps; ++i)
        {
            const long n = at + centre - i;
            if (n >= 0 && n < (long) x.size())
                y += k[i] * x[(size_t) n];
        }
        return y;
    }
};

// ffmpeg's ebur128 with peak=true resamples to 192 kHz with libswresample's defaults: 32 taps per
// phase, Kaiser window with beta 9, cut off at the input's Nyquist (upsampling), each phase
// scaled to unit gain at DC, in double. Checked against ffmpeg 5.1 on sines and on this bench's
// outputs written as float WAV files: the same readings to its 0.001 display.
inline const Interpolator& ffmpegFourTimes()
{
    static const Interpolator interpolator (4, 32, 16, 9.0, true);
    return interpolator;
}

// A band-limited sixteen-times reconstruction: 128 taps per phase, flat within 0.002 dB to 23 kHz.
inline const Interpolator& sixteenTimes()
{
    static const Interpolator interpolator (16, 128, 64, 8.0, false);
    return interpolator;
}

struct Peaks
{
    double fourTimesDb, sixteenTimesDb;
};

// The largest magnitude over both channels by each reconstruction, in dB.
inline Peaks truePeaks (const Stereo& s)
{
    const Interpolator& four = ffmpegFourTimes();
    const Interpolator& sixteen = sixteenTimes();
    double largestFour = 0.0, largestSixteen = 0.0;
    for (const std::vector<float>* channel : { &s.left, &s.right })
    {
        const std::vector<double> x (channel->begin(), channel->end());
        // Four-times peaks everywhere; sixteen-times only near the largest four-times values (a
        // band-limited signal rises at most 0.7 dB between the four-times points below 24 kHz;
        // the ffmpeg kernel falls off above 22 kHz, so the margin is 6 dB).
        std::vector<double> near (x.size());
        for (long n = -1; n < (long) x.size() + 32; ++n)
            for (int p = 0; p < 4; ++p)
            {
                const double v = std::fabs (four.value (x, n, p));
                largestFour = std::max (largestFour, v);
                if (n >= 0 && n < (long) x.size())
                    near[(size_t) n] = std::max (near[(size_t) n], v);
            }
        const double threshold = *std::max_element (near.begin(), near.end()) * 0.5;
        for (long n = -1; n < (long) x.size(); ++n)
            if (n < 0 || near[(size_t) n] >= threshold || (n + 1 < (long) x.size() && near[(size_t) n + 1] >= threshold))
                for (int p = 0; p < 16; ++p)
                    largestSixteen = std::max (largestSixteen, std::fabs (sixteen.value (x, n, p)));
    }
    return { toDb (largestFour), toDb (largestSixteen) };
}

} // namespace true_peak_reference
