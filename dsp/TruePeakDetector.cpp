#include "TruePeakDetector.h"

#include "BesselI0.h"
#include "MathConstants.h"

#include <algorithm>

namespace
{
using math_constants::pi;

struct KernelShape
{
    int width;          // taps per phase, centred on the detector's middle tap
    double kaiserBeta;  // window shape
    bool unitDcPerPhase; // each phase scaled to sum to 1
};

KernelShape shapeOf (TruePeakKernel kernel) noexcept
{
    if (kernel == TruePeakKernel::delivery)
        return { 32, 9.0, true };
    return { TruePeakDetector::taps, 5.0, false };
}
} // namespace

TruePeakDetector::TruePeakDetector (TruePeakKernel kernel) noexcept
{
    const KernelShape shape = shapeOf (kernel);
    const int first = delaySamples - shape.width / 2;

    for (int p = 0; p < phases; ++p)
    {
        double phaseCoefficients[taps] = {};
        double sum = 0.0;
        for (int i = first; i < first + shape.width; ++i)
        {
            // Distance of tap i from the interpolated point of phase p, in samples.
            const double t = i - delaySamples + p / (double) phases;
            // Exact zeros at whole samples, so that phase 0 is the delayed sample itself.
            const double sinc = t == 0.0 ? 1.0 : (p == 0 ? 0.0 : std::sin (pi * t) / (pi * t));
            const double u = 2.0 * t / shape.width;
            phaseCoefficients[i] = sinc * besselI0 (shape.kaiserBeta * std::sqrt (std::max (1.0 - u * u, 0.0)));
            sum += phaseCoefficients[i];
        }
        const double scale = shape.unitDcPerPhase ? sum : besselI0 (shape.kaiserBeta);
        for (int i = 0; i < taps; ++i)
            tapCoefficients[i][p] = (float) (phaseCoefficients[i] / scale);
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
    return run (samples, count, nullptr, Output::phasePeaks);
}

void TruePeakDetector::processEach (const float* samples, float* peaks, int count) noexcept
{
    run (samples, count, peaks, Output::phasePeaks);
}

void TruePeakDetector::processIntervals (const float* samples, float* peaks, int count) noexcept
{
    run (samples, count, peaks, Output::intervalPeaks);
}

float TruePeakDetector::run (const float* samples, int count, float* peaks, Output output) noexcept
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

        if (output == Output::intervalPeaks)
        {
            if (wideBlocks)
                truePeakIntervalRunWide (tapCoefficients, window, n, delaySamples, peaks + done);
            else
                for (int j = 0; j < n; ++j)
                    peaks[done + j] = truePeakIntervalOfOneSample (tapCoefficients, window + taps - 1 + j, delaySamples);
        }
        else if (wideBlocks)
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
