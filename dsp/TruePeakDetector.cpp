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
            coefficients[p][i] = (float) (sinc * window);
            tapCoefficients[i][p] = coefficients[p][i];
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
        else if (peaks != nullptr)
            for (int j = 0; j < n; ++j)
            {
                peaks[done + j] = peakAt (window + taps - 1 + j);
                peak = std::fmax (peak, peaks[done + j]);
            }
        else
            peak = std::fmax (peak, largestInChunk (window, n));

        // Keep the last 48 samples, oldest first, with the next write going to position 0.
        for (int k = 0; k < taps; ++k)
            history[k] = history[k + taps] = window[n - 1 + k];
        writePosition = 0;
        done += n;
    }
    return peak;
}

float TruePeakDetector::largestInChunk (const float* window, int n) const noexcept
{
    float peak = 0.0f;
#if GLANZWERK_TRUE_PEAK_SSE
    // One lane per phase; each lane sums its taps in the same order as process does.
    __m128 tapVectors[taps];
    for (int i = 0; i < taps; ++i)
        tapVectors[i] = _mm_load_ps (tapCoefficients[i]);
    const __m128 magnitudeMask = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
    __m128 running = _mm_setzero_ps();
    for (int j = 0; j < n; ++j)
    {
        const float* newest = window + taps - 1 + j;
        __m128 y = _mm_mul_ps (tapVectors[0], _mm_set1_ps (newest[0]));
        for (int i = 1; i < taps; ++i)
            y = _mm_add_ps (y, _mm_mul_ps (tapVectors[i], _mm_set1_ps (newest[-i])));
        // maxps returns its second operand when the first is NaN, as fmax ignores NaN.
        running = _mm_max_ps (_mm_and_ps (y, magnitudeMask), running);
    }
    alignas (16) float lanes[phases];
    _mm_store_ps (lanes, running);
    for (float lane : lanes)
        peak = std::fmax (peak, lane);
#else
    for (int j = 0; j < n; ++j)
        peak = std::fmax (peak, peakAt (window + taps - 1 + j));
#endif
    return peak;
}
