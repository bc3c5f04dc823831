#include "LoudnessMeter.h"

#include "DoublePair.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
constexpr int bins = LoudnessMeter::histogramBins;

// Mean square of each histogram bin's centre loudness (j + 0.5)·0.1 − 70 LUFS. The same powers
// of ten every gating pass would compute, worked out once.
const std::array<double, bins> binEnergy = []
{
    std::array<double, bins> energy {};
    for (int j = 0; j < bins; ++j)
    {
        const double centre = (j + 0.5) * 0.1 - 70.0;
        energy[(size_t) j] = std::pow (10.0, (centre + 0.691) / 10.0);
    }
    return energy;
}();

int binOf (double lufs) noexcept
{
    // Clamped in double, so that a huge value never overflows the conversion to int.
    return (int) std::clamp (std::floor ((lufs + 70.0) * 10.0), 0.0, (double) (bins - 1));
}

// Loudness of the count-weighted mean energy of bins from..759; false when they are empty.
bool gatedLoudness (const int* histogram, int from, float& lufs) noexcept
{
    double energy = 0.0;
    long long count = 0;
    for (int j = from; j < bins; ++j)
        if (histogram[j] != 0)
        {
            energy += histogram[j] * binEnergy[(size_t) j];
            count += histogram[j];
        }
    if (count == 0)
        return false;
    lufs = meanSquareToLufs (energy / (double) count);
    return true;
}

// Centre of a percentile bin, in single precision (the top bin's centre is 5.9500046).
float binCentre (int bin) noexcept
{
    return ((float) bin + 0.5f) * 0.1f - 70.0f;
}

// One sample of both channels through a transposed direct form II biquad, each lane the same
// arithmetic as one channel on its own.
inline DoublePair runBiquad (const LoudnessMeter::Biquad& f, DoublePair* s, DoublePair x) noexcept
{
    const DoublePair y = f.b0 * x + s[0];
    s[0] = f.b1 * x - f.a1 * y + s[1];
    s[1] = f.b2 * x - f.a2 * y;
    return y;
}

inline float finiteOrSilence (float x) noexcept
{
    return std::isfinite (x) ? x : 0.0f;
}
} // namespace

float meanSquareToLufs (double meanSquare) noexcept
{
    if (meanSquare > 0.0)
        return (float) (10.0 * std::log10 (meanSquare) - 0.691);
    return -120.0f;
}

void LoudnessMeter::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    const double fs = sampleRate;

    // High-frequency shelf of about +4 dB above roughly 1.7 kHz.
    {
        const double k = std::tan (5284.078578647628 / fs);
        const double q = 0.7071752369554196;
        const double vh = std::pow (10.0, 0.19999219269866736);
        const double vb = std::pow (vh, 0.4996667741545416);
        const double a0 = 1.0 + k / q + k * k;
        shelf.b0 = (vh + vb * k / q + k * k) / a0;
        shelf.b1 = 2.0 * (k * k - vh) / a0;
        shelf.b2 = (vh - vb * k / q + k * k) / a0;
        shelf.a1 = 2.0 * (k * k - 1.0) / a0;
        shelf.a2 = (1.0 - k / q + k * k) / a0;
    }
    // Second-order low-cut at about 38 Hz (numerator not normalised).
    {
        const double k = std::tan (119.8061151453059 / fs);
        const double q = 0.5003270373238773;
        const double a0 = 1.0 + k / q + k * k;
        highPass.b0 = 1.0;
        highPass.b1 = -2.0;
        highPass.b2 = 1.0;
        highPass.a1 = 2.0 * (k * k - 1.0) / a0;
        highPass.a2 = (1.0 - k / q + k * k) / a0;
    }

    blockSize = std::max (1, (int) std::lround (0.1 * sampleRate));
    reset();
}

void LoudnessMeter::reset() noexcept
{
    for (auto& channel : filterStates)
        for (auto& stage : channel)
            stage[0] = stage[1] = 0.0;
    blockSum = 0.0;
    samplesInBlock = 0;
    std::fill (std::begin (blockEnergy), std::end (blockEnergy), 0.0);
    blockCount = 0;
    std::fill (std::begin (histogram), std::end (histogram), 0);
    std::fill (std::begin (shortTermHistogram), std::end (shortTermHistogram), 0);
    gatedBlockCount = 0;
    truePeakLeft.clear();
    truePeakRight.clear();

    momentaryLufs = -120.0f;
    shortTermLufs = -120.0f;
    integratedLufs = -120.0f;
    loudnessRange = 0.0f;
    truePeak = 0.0f;
}

void LoudnessMeter::process (const float* left, const float* right, int count) noexcept
{
    constexpr int scratchSize = 256;
    float l[scratchSize], r[scratchSize];

    int done = 0;
    while (done < count)
    {
        // A run ends with the call, with the current block or with the scratch buffers.
        const int run = std::min ({ count - done, blockSize - samplesInBlock, scratchSize });
        for (int i = 0; i < run; ++i)
        {
            l[i] = finiteOrSilence (left[done + i]);
            r[i] = finiteOrSilence (right[done + i]);
        }

        // Both channels side by side, the states held in registers over the run.
        DoublePair shelfState[2], highPassState[2];
        for (int k = 0; k < 2; ++k)
        {
            shelfState[k] = DoublePair::of (filterStates[0][0][k], filterStates[1][0][k]);
            highPassState[k] = DoublePair::of (filterStates[0][1][k], filterStates[1][1][k]);
        }
        double sum = blockSum;
        for (int i = 0; i < run; ++i)
        {
            const DoublePair y = runBiquad (highPass, highPassState, runBiquad (shelf, shelfState, DoublePair::of (l[i], r[i])));
            const DoublePair squares = y * y;
            sum += squares.first() + squares.second();
        }
        blockSum = sum;
        for (int k = 0; k < 2; ++k)
        {
            filterStates[0][0][k] = shelfState[k].first(), filterStates[1][0][k] = shelfState[k].second();
            filterStates[0][1][k] = highPassState[k].first(), filterStates[1][1][k] = highPassState[k].second();
        }

        const float tp = std::max (truePeakLeft.processBlock (l, run), truePeakRight.processBlock (r, run));
        truePeak = std::max (truePeak, tp);

        samplesInBlock += run;
        done += run;
        if (samplesInBlock >= blockSize)
            endBlock();
    }
}

double LoudnessMeter::meanOfLastBlocks (int n) const noexcept
{
    const int c = std::min ({ blockCount, n, ringBlocks });
    if (c < 1)
        return 0.0;
    double sum = 0.0;
    for (int k = 0; k < c; ++k)
        sum += blockEnergy[(blockCount - 1 - k) % ringBlocks];
    return sum / n;
}

void LoudnessMeter::endBlock() noexcept
{
    blockEnergy[blockCount % ringBlocks] = blockSum / blockSize;
    blockSum = 0.0;
    ++blockCount;
    samplesInBlock = 0;

    momentaryLufs = meanSquareToLufs (meanOfLastBlocks (4));
    shortTermLufs = meanSquareToLufs (meanOfLastBlocks (ringBlocks));

    if (blockCount >= 4 && momentaryLufs > -70.0f)
        updateIntegrated();
    if (blockCount >= ringBlocks && shortTermLufs > -70.0f)
        updateLoudnessRange();
}

void LoudnessMeter::updateIntegrated() noexcept
{
    ++histogram[binOf (momentaryLufs)];
    ++gatedBlockCount;

    float absoluteGated = -120.0f;
    gatedLoudness (histogram, 0, absoluteGated);
    const int relativeGateBin = binOf (absoluteGated - 10.0);
    if (! gatedLoudness (histogram, relativeGateBin, integratedLufs))
        integratedLufs = -120.0f;
}

void LoudnessMeter::updateLoudnessRange() noexcept
{
    ++shortTermHistogram[binOf (shortTermLufs)];
    if (blockCount % 10 != 0)
        return;

    float gatedShortTerm = -120.0f;
    if (! gatedLoudness (shortTermHistogram, 0, gatedShortTerm))
        return;

    const int from = binOf (gatedShortTerm - 20.0);
    int n = 0;
    for (int j = from; j < bins; ++j)
        n += shortTermHistogram[j];
    if (n <= 1)
        return;

    // Percentiles: the first bin at which the count from the gate reaches 10 % and 95 % of n.
    const int lowNeeded = (int) std::ceil (0.10 * n);
    const int highNeeded = (int) std::ceil (0.95 * n);
    int cumulative = 0;
    int lowBin = bins - 1, highBin = bins - 1;
    bool lowFound = false;
    for (int j = from; j < bins; ++j)
    {
        cumulative += shortTermHistogram[j];
        if (! lowFound && cumulative >= lowNeeded)
        {
            lowBin = j;
            lowFound = true;
        }
        if (cumulative >= highNeeded)
        {
            highBin = j;
            break;
        }
    }
    loudnessRange = binCentre (highBin) - binCentre (lowBin);
}
