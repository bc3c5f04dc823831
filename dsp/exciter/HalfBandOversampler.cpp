#include "HalfBandOversampler.h"

#include "HalfBandChains.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace
{
using Design = juce::dsp::FilterDesign<float>;

// The chains' coefficients as JUCE's stage collects them: the direct path's sections, then the
// delayed path's after its leading one-sample delay. The direct branch takes the first half
// (rounded up), the delayed branch the rest.
HalfBandOversampler::Branches designBranches (float width, float stopDb)
{
    const auto structure = Design::designIIRLowpassHalfBandPolyphaseAllpassMethod (width, stopDb);
    juce::Array<float> coefficients;
    for (int i = 0; i < structure.directPath.size(); ++i)
        coefficients.add (structure.directPath.getObjectPointer (i)->coefficients[0]);
    for (int i = 1; i < structure.delayedPath.size(); ++i)
        coefficients.add (structure.delayedPath.getObjectPointer (i)->coefficients[0]);

    const int total = coefficients.size();
    const int direct = total - total / 2;
    jassert (direct <= HalfBandOversampler::maxStages);

    HalfBandOversampler::Branches branches;
    branches.stages = direct;
    branches.delayedShorter = total - direct < direct;
    for (int n = 0; n < direct; ++n)
    {
        const float delayedAlpha = direct + n < total ? coefficients[direct + n] : 0.0f;
        const float lanes[4] = { coefficients[n], coefficients[n], delayedAlpha, delayedAlpha };
        std::copy (lanes, lanes + 4, branches.alpha[n]);
    }
    return branches;
}
} // namespace

HalfBandOversampler::HalfBandOversampler (float widthUp, float stopUpDb, float widthDown, float stopDownDb, int maxInputSamples)
    : upFilter (designBranches (widthUp, stopUpDb)), downFilter (designBranches (widthDown, stopDownDb)),
      maxInput (maxInputSamples), upBuffer ((size_t) (4 * maxInputSamples), 0.0f)
{
    // The delay JUCE adds to reach whole samples, from the filters' own latency as JUCE finds it,
    // with the arithmetic of its oversampler and of its first-order Thiran delay line.
    juce::dsp::Oversampling<float> reference (2);
    reference.clearOversamplingStages();
    reference.addOversamplingStage (juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, widthUp, stopUpDb, widthDown, stopDownDb);
    reference.setUsingIntegerLatency (false);
    const float filterLatency = reference.getLatencyInSamples();

    float fractionalDelay = 1.0f - (filterLatency - std::floor (filterLatency));
    if (fractionalDelay == 1.0f)
        fractionalDelay = 0.0f;
    else if (fractionalDelay < 0.618f)
        fractionalDelay += 1.0f;
    latency = filterLatency + fractionalDelay;

    // Thiran: a whole part of 1 moves into the fraction, so the fraction lies in 0.618 … 1.618
    // and the whole part is 0: the output reads the newest and the previous input.
    int delayWhole = (int) std::floor (fractionalDelay);
    float delayFraction = fractionalDelay - (float) delayWhole;
    if (delayFraction < 0.618f && delayWhole >= 1)
    {
        delayFraction++;
        delayWhole--;
    }
    jassert (delayWhole == 0);
    thiranOn = fractionalDelay > 0.0f && delayFraction != 0.0f;
    thiranAlpha = (1 - delayFraction) / (1 + delayFraction);
}

void HalfBandOversampler::reset() noexcept
{
    for (Branches* b : { &upFilter, &downFilter })
        for (auto& stage : b->state)
            std::fill (std::begin (stage), std::end (stage), 0.0f);
    for (int c = 0; c < 2; ++c)
        delayedDown[c] = thiranInput[c] = thiranOutput[c] = 0.0f;
    upPhase = downPhase = 0;
}

template <typename Run>
void HalfBandOversampler::onSnapGrid (Branches& b, int& phase, int count, Run&& run) noexcept
{
    if (snapGrid <= 0)
    {
        b.snapAfterRun = true;
        run (0, count);
        return;
    }
    for (int from = 0, n = 0; from < count; from += n)
    {
        n = std::min (snapGrid - phase, count - from);
        phase = (phase + n) % snapGrid;
        b.snapAfterRun = phase == 0;
        run (from, n);
    }
}

void HalfBandOversampler::up (const float* left, const float* right, int count) noexcept
{
    onSnapGrid (upFilter, upPhase, count, [this, left, right] (int from, int n)
                { halfBandUp (upFilter, left + from, right + from, n, upLeft() + 2 * from, upRight() + 2 * from); });
}

void HalfBandOversampler::down (float* left, float* right, int count) noexcept
{
    onSnapGrid (downFilter, downPhase, count, [this, left, right] (int from, int n)
                { halfBandDown (downFilter, delayedDown, upLeft() + 2 * from, upRight() + 2 * from, n, left + from, right + from); });

    if (! thiranOn)
        return;
    // output = previous input + alpha·(input − previous output), per channel.
    float* const channels[2] = { left, right };
    for (int c = 0; c < 2; ++c)
    {
        float previousInput = thiranInput[c], previousOutput = thiranOutput[c];
        for (int i = 0; i < count; ++i)
        {
            const float x = channels[c][i];
            previousOutput = previousInput + thiranAlpha * (x - previousOutput);
            previousInput = x;
            channels[c][i] = previousOutput;
        }
        thiranInput[c] = previousInput, thiranOutput[c] = previousOutput;
    }
}
