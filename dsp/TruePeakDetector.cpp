#include "TruePeakDetector.h"

#include <algorithm>

namespace
{
// The Kaiser window's shape: 5 keeps the passband within 0.03 dB up to 22 kHz at 48 kHz.
constexpr double kaiserBeta = 5.0;

// The modified Bessel function of the first kind, order 0, by its power series.
double besselI0 (double x) noexcept
{
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 40; ++k)
    {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
    }
    return sum;
}
} // namespace

TruePeakDetector::TruePeakDetector() noexcept
{
    constexpr double pi = 3.14159265358979323846;
    constexpr double halfWidth = taps / 2;

    for (int p = 0; p < phases; ++p)
        for (int i = 0; i < taps; ++i)
        {
            // Distance of tap i from the interpolated point of phase p, in samples.
            const double t = i - delaySamples + p / (double) phases;
            // Exact zeros at whole samples, so that phase 0 is the delayed sample itself.
            const double sinc = t == 0.0 ? 1.0 : (p == 0 ? 0.0 : std::sin (pi * t) / (pi * t));
            const double u = t / halfWidth;
            const double window = besselI0 (kaiserBeta * std::sqrt (std::max (1.0 - u * u, 0.0))) / besselI0 (kaiserBeta);
            tapCoefficients[i][p] = (float) (sinc * window);
        }

    clear();
}

void TruePeakDetector::clear() noexcept
{
    for (float& h : history)
        h = 0.0f;
    writePosition = 0;
}

float TruePeakDetector::processBlock (const float* samples, int count) noexcept
{
    return run (samples, count, nullptr);
}

void TruePeakDetector::processEach (const float* samples, float* peaks, int count) noexcept
{
    run (samples, count, peaks);
}

float TruePeakDetector::run (const float* samples, int count, float* peaks) noexcept
{
    // Each output needs the 47 samples before it: a window of the history's last 47 samples
    // followed by a chunk of the new ones, read without wrapping.
    constexpr int chunk = 256;
    float window[taps - 1 + chunk];
    float peak = 0.0f;

    for (int done = 0; done < count;)
    {
        const int n = std::min (chunk, count - done);
        for (int k = 0; k < taps - 1; ++k)
            window[k] = history[writePosition + 1 + k];
        std::copy (samples + done, samples + done + n, window + taps - 1);

        if (wideBlocks)
            peak = std::fmax (peak, truePeakRunWide (tapCoefficients, window, n, peaks == nullptr ? nullptr : peaks + done));
        else
            for (int j = 0; j < n; ++j)
            {
                const float p = peakAt (window + taps - 1 + j);
                if (peaks != nullptr)
                    peaks[done + j] = p;
                peak = std::fmax (peak, p);
            }

        // Keep the last 48 samples, oldest first, with the next write going to position 0.
        for (int k = 0; k < taps; ++k)
            history[k] = history[k + taps] = window[n - 1 + k];
        writePosition = 0;
        done += n;
    }
    return peak;
}
