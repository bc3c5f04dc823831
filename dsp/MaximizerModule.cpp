#include "MaximizerModule.h"

#include "MathConstants.h"
#include "MaximizerLookahead.h"
#include "SnapGlide.h"

#include <algorithm>
#include <cstddef>
#include <cmath>

namespace
{
constexpr int modeCount = 4;
constexpr double releaseMultiplier[modeCount] = { 1.6, 1.0, 0.45, 0.12 };
// Where the clipper's curve flattens out, above the ceiling. Mode 0 does not clip.
constexpr double clipKneeDb[modeCount] = { 99.0, 2.5, 1.2, 0.3 };

// The input gain, the ceiling and the transient weight glide towards their targets by this share
// per second, divided by the rate: 0.2 % of the distance per sample at 48 kHz, about 10 ms at
// every rate.
constexpr double glidePerSecond = 96.0;
// While the gain sits deeper than this (about −3.1 dB), the release runs four times slower.
constexpr double deepReductionGain = 0.7;
constexpr double transientWeight = 0.6;
// When the band limit engages. The detectors see the continuous signal well everywhere except in
// the band the filter removes, where a short detector cannot see a component's phase. Near the
// ceiling even a little there can lift the reconstruction over it, so the filter engages for every
// sample above this share of the ceiling (−12 dB). Further down only a long, coherent run in that
// band can pile up between the samples to the ceiling (samples at −13.5 dBFS whose signs follow
// sinc(n − 0.5) over 2048 samples reconstruct to +1.6 dBFS), so there it engages as soon as that
// band carries more than this share of the ceiling (−30 dB): below it, even a run of a second piles
// up to less than a third of the ceiling. Ordinary music leaves that band far quieter. Either way
// the filter holds on for a second after the last such sample.
constexpr double bandEngageShare = 0.25118864315095801;
constexpr double bandEngageResidueShare = 0.031622776601683794;
constexpr double bandHoldSeconds = 1.0;
constexpr float lowestReductionDb = -60.0f;
using math_constants::dbToNaturalLog;

int clampedMode (int mode) noexcept { return std::clamp (mode, 0, modeCount - 1); }

double releaseCoefficient (double releaseMs, double sampleRate) noexcept
{
    return std::exp (-1.0 / (std::max (releaseMs, 0.01) * 0.001 * sampleRate));
}

// Keeps a sample inside [−ceiling, ceiling]; anything not a number becomes silence.
double clampToCeiling (double x, double ceiling) noexcept
{
    if (x > ceiling)
        return ceiling;
    if (x < -ceiling)
        return -ceiling;
    return x == x ? x : 0.0;
}

int wrapped (int position, int length) noexcept { return position + 1 == length ? 0 : position + 1; }
} // namespace

double maximizerReleaseMs (float character, int mode) noexcept
{
    return std::pow (200.0, character / 10.0) * 3.0 * releaseMultiplier[clampedMode (mode)];
}

double maximizerSoftClip (double x, double clipStart, double knee) noexcept
{
    const double magnitude = std::fabs (x);
    if (magnitude <= clipStart)
        return x;
    const double span = knee - clipStart;
    return std::copysign (clipStart + span * std::tanh ((magnitude - clipStart) / span), x);
}

void MaximizerModule::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    lookahead = maximizerLookaheadSamples (sampleRate);
    delayLength = lookahead + truePeakAlignmentSamples;
    for (MaximizerChannel& channel : channels)
    {
        channel.delayLine.assign ((std::size_t) delayLength, 0.0f);
        channel.window.prepare (lookahead + 1);
        channel.averageRing.assign ((std::size_t) lookahead + 1, 1.0f);
        channel.transientDetector.prepare (sampleRate);
    }
    reset();
}

void MaximizerModule::reset() noexcept
{
    for (MaximizerChannel& channel : channels)
    {
        std::fill (channel.delayLine.begin(), channel.delayLine.end(), 0.0f);
        channel.window.reset();
        std::fill (channel.averageRing.begin(), channel.averageRing.end(), 1.0f);
        channel.averageSum = (double) channel.averageRing.size();
        std::fill (std::begin (channel.recent), std::end (channel.recent), 0.0f);
        channel.gain = 1.0;
        channel.previousInterval = 0.0f;
        channel.sharpDetector.clear();
        channel.deliveryDetector.clear();
        channel.bandLimit.clear();
        channel.transientDetector.reset();
    }
    sampleIndex = 0;
    inputGain = -1.0;
    ceilingNow = -1.0;
    transientWeightNow = 0.0;
    bandWeightNow = 0.0;
    bandHoldSamples = 0;
    gainReductionDb = 0.0f;
}

void MaximizerModule::destroyChannels()
{
    for (MaximizerChannel& channel : channels)
        channel = MaximizerChannel {};
}

float MaximizerModule::process (float* left, float* right, int count, const MaximizerParams& params) noexcept
{
    if (! isPrepared() || count <= 0)
    {
        gainReductionDb = 0.0f;
        return gainReductionDb;
    }

    const bool on = params.on;
    const int mode = clampedMode (params.mode);
    const double ceiling = std::pow (10.0, std::min (params.ceilingDb, 0.0f) * 0.05);
    if (ceilingNow < 0.0)
        ceilingNow = ceiling;
    const bool bandLimited = on && params.truePeak;
    const int bandHold = (int) (bandHoldSeconds * sampleRate);
    const double bandEngageStep = 1.0 / BandLimitFilter::delaySamples;
    const double targetGain = on ? std::pow (10.0, params.gainDb * 0.05) : 1.0;
    if (inputGain < 0.0)
        inputGain = targetGain;
    const double releaseMs = maximizerReleaseMs (params.character, mode);
    const double releaseCoef = releaseCoefficient (releaseMs, sampleRate);
    const double slowReleaseCoef = releaseCoefficient (4.0 * releaseMs, sampleRate);
    const double kneeAboveCeiling = std::pow (10.0, clipKneeDb[mode] * 0.05);
    const double link = std::clamp (params.linkPercent * 0.01, 0.0, 1.0);
    const double transients = std::clamp (params.transientsPercent * 0.01, 0.0, 1.0);
    const double targetWeight = transientWeight * transients;
    const double glide = glidePerSecond / sampleRate;
    const int averageLength = lookahead + 1;

    // Ring positions of this sample index; all three rings advance by one per sample.
    int recentPosition = (int) (sampleIndex % truePeakAlignmentSamples);
    int averagePosition = (int) (sampleIndex % averageLength);
    int delayPosition = (int) (sampleIndex % delayLength);

    float* const buffers[2] = { left, right };
    double smallestGain = 1.0;

    // Worked in blocks of passes: the input side (gain glide, transient emphasis, clipper), the
    // band limit, the true-peak detector, then the limiter. The first three never depend on the
    // limiter, and each state belongs to one pass, so every sample sees exactly the values it would
    // one by one; the detector's run of sums overlaps in the processor when nothing else is in
    // between.
    constexpr int block = BandLimitFilter::blockSamples;
    for (int start = 0; start < count; start += block)
    {
        const int n = std::min (block, count - start);
        double shaped[2][block], input[2][block];
        double ceilings[block];
        bool nearCeiling[block];
        float truePeaks[2][block];

        for (int i = 0; i < n; ++i)
        {
            inputGain += (targetGain - inputGain) * glide;
            transientWeightNow += (targetWeight - transientWeightNow) * glide;
            glideTowards (ceilingNow, ceiling, glide, 1.0e-9);
            ceilings[i] = ceilingNow;
            const double knee = kneeAboveCeiling * ceilingNow;
            const double clipStart = 0.7 * knee;
            for (int c = 0; c < 2; ++c)
            {
                const float in = buffers[c][start + i];
                double v = std::isfinite (in) ? inputGain * in : 0.0;

                if (on)
                {
                    // The envelopes follow the level also while the emphasis is off, so that
                    // turning it up starts from the present level, not from a stale one.
                    if (transientWeightNow > 0.0)
                    {
                        const float t = channels[c].transientDetector.process (std::fabs (v), (float) transientWeightNow);
                        if (t > 0.0f) // the emphasis only lifts
                            v *= std::exp (t * dbToNaturalLog);
                    }
                    else
                        channels[c].transientDetector.follow (std::fabs (v));
                    if (mode > 0)
                        v = maximizerSoftClip (v, clipStart, knee);
                }
                shaped[c][i] = v;
            }

            nearCeiling[i] = std::max (std::fabs (shaped[0][i]), std::fabs (shaped[1][i])) > bandEngageShare * ceilingNow;
        }

        double lowPassed[2][block], plain[2][block];
        for (int c = 0; c < 2; ++c)
            channels[c].bandLimit.process (shaped[c], lowPassed[c], plain[c], n);

        // Near the true-peak ceiling, or while the band the filter removes carries enough to pile up
        // to it, the limiter works on the band-limited signal; otherwise (only the samples count, or
        // the module is off) on the plain delay.
        for (int i = 0; i < n; ++i)
        {
            // A sample within 12 dB of the ceiling engages the filter as it enters: the weight rises
            // over the filter's own delay, so it is complete before that sample leaves. What the
            // filter removes is known only as a sample leaves it; a run that piles up is long, so
            // its first samples, passing partly unfiltered, add little.
            const double removed = std::max (std::fabs (plain[0][i] - lowPassed[0][i]), std::fabs (plain[1][i] - lowPassed[1][i]));
            if (bandLimited && (nearCeiling[i] || removed > bandEngageResidueShare * ceilings[i]))
                bandHoldSamples = bandHold;
            else if (bandHoldSamples > 0)
                --bandHoldSamples;
            if (bandLimited && bandHoldSamples > 0)
                bandWeightNow = std::min (bandWeightNow + bandEngageStep, 1.0);
            else
                bandWeightNow = std::max (bandWeightNow - glide, 0.0);

            const double w = bandWeightNow;
            for (int c = 0; c < 2; ++c)
                input[c][i] = w == 1.0 ? lowPassed[c][i] : w == 0.0 ? plain[c][i] : plain[c][i] + (lowPassed[c][i] - plain[c][i]) * w;
        }

        for (int c = 0; c < 2; ++c)
        {
            float detectorInput[block], deliveryPeaks[block];
            for (int i = 0; i < n; ++i)
                detectorInput[i] = (float) input[c][i];
            channels[c].sharpDetector.processIntervals (detectorInput, truePeaks[c], n);
            channels[c].deliveryDetector.processIntervals (detectorInput, deliveryPeaks, n);
            for (int i = 0; i < n; ++i)
                truePeaks[c][i] = std::max (truePeaks[c][i], deliveryPeaks[i]);
        }

        for (int i = 0; i < n; ++i)
        {
            const double x[2] = { input[0][i], input[1][i] };
            double required[2];
            for (int c = 0; c < 2; ++c)
            {
                MaximizerChannel& channel = channels[c];

                // The detector reports 24 samples late; the sample peak is read as late to match.
                const double delayed = channel.recent[recentPosition];
                channel.recent[recentPosition] = (float) x[c];
                double peak = std::fabs (delayed);
                const float interval = truePeaks[c][i];
                // The continuous signal on both sides of the sample: the interval before it and the
                // one after it.
                if (params.truePeak)
                    peak = std::max ({ peak, (double) channel.previousInterval, (double) interval });
                channel.previousInterval = interval;
                required[c] = (on && peak > ceilings[i]) ? ceilings[i] / peak : 1.0;
            }

            const double linkedMinimum = std::min (required[0], required[1]);
            for (int c = 0; c < 2; ++c)
            {
                MaximizerChannel& channel = channels[c];
                const double linked = required[c] + (linkedMinimum - required[c]) * link;
                const double windowMinimum = channel.window.push ((float) linked, sampleIndex);

                if (channel.gain > windowMinimum)
                    channel.gain = windowMinimum;
                else
                    channel.gain = windowMinimum + (channel.gain - windowMinimum)
                                                       * (channel.gain < deepReductionGain ? slowReleaseCoef : releaseCoef);

                // The ring keeps floats; adding exactly what it stores keeps the running sum from drifting.
                const float stored = (float) channel.gain;
                channel.averageSum += (double) stored - channel.averageRing[(std::size_t) averagePosition];
                channel.averageRing[(std::size_t) averagePosition] = stored;
                const double g = std::min (channel.averageSum / averageLength, 1.0);

                const double y = channel.delayLine[(std::size_t) delayPosition];
                channel.delayLine[(std::size_t) delayPosition] = (float) x[c];
                const double out = g * y;
                buffers[c][start + i] = (float) (on ? clampToCeiling (out, ceilings[i]) : out);
                smallestGain = std::min (smallestGain, g);
            }

            recentPosition = wrapped (recentPosition, truePeakAlignmentSamples);
            averagePosition = wrapped (averagePosition, averageLength);
            delayPosition = wrapped (delayPosition, delayLength);
            ++sampleIndex;
        }
    }

    gainReductionDb = smallestGain > 0.0 ? std::max ((float) (20.0 * std::log10 (smallestGain)), lowestReductionDb)
                                         : lowestReductionDb;
    return gainReductionDb;
}
