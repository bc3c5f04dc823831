#include "processor/GlanzwerkProcessor.h"

#include "dsp/MaximizerLookahead.h"

#include <algorithm>

// Changes that would otherwise switch the sound at once: a module switched on or off, a
// multiband module's band count and an EQ band's filter type or cut slope. Each is crossfaded
// over 20 ms along a half cosine, so neither the level nor its slope jumps.
namespace
{
    constexpr int changeChunk = 512;
    constexpr double crossfadeSeconds = 0.02;

    bool isCut (int type) { return type == eqLowCut || type == eqHighCut; }
} // namespace

int GlanzwerkProcessor::chainLatencySamples() const
{
    // The maximizer's delay, and the exciter's oversampler, which is matched by a plain delay while
    // the exciter is off.
    return maximizerLatencySamples (sampleRate) + exciter.latencySamples();
}

void GlanzwerkProcessor::prepareCrossfades()
{
    const auto samples = (int) std::lround (crossfadeSeconds * sampleRate);

    for (int m = 0; m < Modules::count; ++m)
    {
        moduleWeight[m].prepare (samples);
        layoutCrossfade[m].bandCount = 0;
        layoutCrossfade[m].weight.prepare (samples);
        layoutCrossfade[m].weight.jumpTo (1.0f);
    }

    for (int b = 0; b < Modules::eqBandCount; ++b)
    {
        eqTypeWeight[b].prepare (samples);
        eqTypeWeight[b].jumpTo (1.0f);
    }

    dynamicsOutgoing.prepare (sampleRate);
    impactOutgoing.prepare (sampleRate);
    exciterOutgoing.prepare (sampleRate);
    imagerOutgoing.prepare (sampleRate);
    exciterOffDelay.setLength (exciter.latencySamples());
    moduleWeightsPrimed = false;
}

void GlanzwerkProcessor::runSwitchedModule (int m, float* left, float* right, int n)
{
    auto& weight = moduleWeight[m];
    const bool isExciter = m == Modules::exc;

    if (periodStarts)
    {
        const bool on = moduleOnParams[m]->load() > 0.5f;

        // After prepare or reset nothing is heard yet: the modules start as they are switched.
        if (! moduleWeightsPrimed)
            weight.jumpTo (on ? 1.0f : 0.0f);

        weight.setTarget (on ? 1.0f : 0.0f);
        periodModuleOn[m] = on;
        periodSwitchCrossfades[m] = weight.isGliding();

        // Switching on from silence: the module starts without memory of what it heard long ago.
        if (weight.isGliding() && weight.value == 0.0f)
            resetModule (m);
    }

    const bool on = periodModuleOn[m];

    if (! periodSwitchCrossfades[m])
    {
        if (on)
        {
            if (isExciter)
            {
                // The stand-in delay keeps listening, so a switch-off fades to the current input.
                float delayedLeft[changeChunk], delayedRight[changeChunk];
                std::copy (left, left + n, delayedLeft);
                std::copy (right, right + n, delayedRight);
                exciterOffDelay.process (delayedLeft, delayedRight, n);
            }

            processModule (m, left, right, n);
        }
        else
        {
            // Switched off, the module forgets its layout: switching on again takes the current one.
            layoutCrossfade[m].bandCount = 0;
            layoutCrossfade[m].weight.jumpTo (1.0f);

            if (isExciter)
                exciterOffDelay.process (left, right, n);
        }
        return;
    }

    float dryLeft[changeChunk], dryRight[changeChunk];
    std::copy (left, left + n, dryLeft);
    std::copy (right, right + n, dryRight);

    if (isExciter)
        exciterOffDelay.process (dryLeft, dryRight, n);

    processModule (m, left, right, n);
    crossfadeStereo (left, right, dryLeft, dryRight, n, weight);
}

void GlanzwerkProcessor::resetModule (int m)
{
    switch (m)
    {
        case Modules::eq:
            for (int b = 0; b < Modules::eqBandCount; ++b)
            {
                eqBands[b].prepare (sampleRate, getEqBandSettings (b));
                eqTypeWeight[b].jumpTo (1.0f);
            }
            break;
        case Modules::match: matchEq.reset(); break;
        case Modules::bal:   tonalBalance.reset(); break;
        case Modules::dyn:   dynamics.reset(); break;
        case Modules::bass:  bassFocus.reset(); break;
        case Modules::imp:   impact.reset(); break;
        case Modules::exc:   exciter.reset(); break;
        case Modules::img:   imager.reset(); break;
        case Modules::max:   maximizer.reset(); break;
        default: break;
    }

    layoutCrossfade[m].bandCount = 0;
    layoutCrossfade[m].weight.jumpTo (1.0f);
}

void GlanzwerkProcessor::processEqualizerBand (int b, float* left, float* right, int n, EqBand* series[], int& seriesLength)
{
    EqBand& band = eqBands[b];
    CosineGlide& weight = eqTypeWeight[b];

    if (periodStarts)
    {
        EqBandSettings settings = getEqBandSettings (b);

        if (weight.isGliding())
        {
            // A further change of the filter waits until this crossfade has ended.
            settings.type = band.target.type;
            settings.slopeIndex = band.target.slopeIndex;
        }
        else if (band.primed && band.smoothed.active && band.target.active && settings.active
                 && (settings.type != band.target.type || (isCut (settings.type) && settings.slopeIndex != band.target.slopeIndex)))
        {
            // Another filter: the band as it was fades out while the new filter starts from rest.
            eqBandOutgoing[b] = band;
            for (auto& state : band.filterStates)
                state = {};
            weight.jumpTo (0.0f);
            weight.setTarget (1.0f);
        }

        band.target = settings;
        periodEqTypeCrossfades[b] = weight.isGliding();
    }

    if (! periodEqTypeCrossfades[b])
    {
        series[seriesLength++] = &band;
        return;
    }

    // The bands before this one run first.
    EqBand::processInSeries (series, seriesLength, left, right, n);
    seriesLength = 0;
    float oldLeft[changeChunk], oldRight[changeChunk];
    std::copy (left, left + n, oldLeft);
    std::copy (right, right + n, oldRight);
    eqBandOutgoing[b].process (oldLeft, oldRight, n);
    band.process (left, right, n);
    crossfadeStereo (left, right, oldLeft, oldRight, n, weight);
}

void GlanzwerkProcessor::reset()
{
    if (! prepared)
        return;

    for (int m = 0; m < Modules::count; ++m)
        resetModule (m);

    exciterOffDelay.reset();
    moduleWeightsPrimed = false;

    for (auto* meter : { &inputMeter, &outputMeter, &fineTuneMeter, &assistantMeter, &sidechainMeter })
        meter->reset();

    assistantAnalyser.reset();
    matchLearnAnalyser.reset();
    displayAnalyser.reset();
    assistantCrossover.reset();

    for (auto* ring : { &dryDelay, &sidechainRing, &hostBypass.line })
    {
        std::fill (ring->left.begin(), ring->left.end(), 0.0f);
        std::fill (ring->right.begin(), ring->right.end(), 0.0f);
    }

    dryDelayIndex = 0;
    sidechainRingIndex = 0;
    streamPosition = 0;
    hostBypass.writeIndex = 0;
    std::fill (std::begin (correlationSums), std::end (correlationSums), 0.0);
    dither.shapingError[0] = dither.shapingError[1] = 0.0;

    for (auto* smoother : { &inputGainSmoother, &outputGainSmoother, &dryMatchSmoother, &referenceMatchSmoother })
        smoother->setCurrentAndTargetValue (smoother->getTargetValue());

    maximizerHoldState = 0.0f;
    std::fill (std::begin (dynamicsHoldState), std::end (dynamicsHoldState), 0.0f);
}
