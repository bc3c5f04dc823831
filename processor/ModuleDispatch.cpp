/*
 * Runs the mastering modules on one chunk of the stereo signal at a time and publishes what their
 * meters need. processModule picks a module by its index. Each process function reads its
 * parameters from the raw atomics, and where it can, only when periodStarts is set, so the chunks
 * that continue a period reuse what the first chunk set. The four multiband modules go through
 * runWithLayoutCrossfade, which keeps a second copy of the module to fade out the old band layout.
 * Readouts gather across chunks, and publishGainReductionHolds turns the current gain reductions
 * into falling peak holds.
 */
#include "processor/GlanzwerkProcessor.h"

#include <algorithm>
#include <cmath>
#include <utility>

// Each module reads its parameters once per control period (the chunk that starts it) through
// the raw values, in its own units; choices are truncated. The chunks that continue a period run
// the modules on with the settings it began with. Smoothing of changed settings happens inside
// the modules.
namespace
{
    // Choice and int parameters hold their index as a float, and the cast truncates toward zero: a
    // raw 2.0 gives 2, and so would 2.9.
    int truncated (const std::atomic<float>* raw) { return (int) raw->load(); }

    void loadSplits (RawParameter const (&raw)[3], float splits[Crossover::maxSplits])
    {
        for (int i = 0; i < Crossover::maxSplits; ++i)
            splits[i] = raw[i]->load();
    }

    void loadBandValues (RawParameter const (&raw)[Modules::maxModuleBands], float values[Modules::maxModuleBands])
    {
        for (int k = 0; k < Modules::maxModuleBands; ++k)
            values[k] = raw[k]->load();
    }

    // Readouts accumulate until a reader takes them by exchanging them with 0.
    void keepLowest (std::atomic<float>& readout, float value)
    {
        // Gain reductions are negative dB, so the lowest value is the deepest reduction: after a
        // reset to 0, chunks reporting -2, -5 and -3 leave -5.
        if (value < readout.load (std::memory_order_relaxed))
            readout.store (value, std::memory_order_relaxed);
    }

    // The kept value keeps its sign: readings of +3 then -4 leave -4, and a later +2 changes
    // nothing.
    void keepLargestMagnitude (std::atomic<float>& readout, float value)
    {
        if (std::abs (value) > std::abs (readout.load (std::memory_order_relaxed)))
            readout.store (value, std::memory_order_relaxed);
    }
} // namespace

namespace
{
    // Longest chunk the layout crossfade can take: its copies of the input are stack arrays of
    // this size, so n must not exceed it.
    constexpr int dispatchChunk = 512;

    // The outgoing copy takes over the module as it was, memory and all. The exciter's oversampler
    // cannot be copied: the two exciters trade places and the one taking the new layout starts
    // from rest (its first 20 ms are faded in).
    template <typename Module>
    void takeOver (Module& outgoing, Module& module) { outgoing = module; }

    // As a non-template overload it is chosen for the exciter over the copying template. After the
    // swap, outgoing is the running exciter with its state, and module holds the former outgoing
    // object, which is reset with its crossover marked unprimed.
    void takeOver (ExciterModule& outgoing, ExciterModule& module)
    {
        std::swap (outgoing, module);
        module.reset();
        module.crossover.primed = false;
    }
} // namespace

// Crossfades to a new band count instead of switching it at once; the decision is made only at
// period start and kept in periodLayoutCrossfades[m] for the rest of the period. Example: bands go
// from 3 to 2: the module is copied into outgoing with its 3-band layout, module is set to 2, and
// both run while fade.weight glides from 0 to 1.
template <typename Module, typename SetLayout>
void GlanzwerkProcessor::runWithLayoutCrossfade (int m, Module& module, Module& outgoing, int bandCount,
                                                 float* left, float* right, int n, SetLayout&& setLayout)
{
    auto& fade = layoutCrossfade[m];
    bool& crossfading = periodLayoutCrossfades[m];

    if (periodStarts)
    {
        const int bands = juce::jlimit (1, Crossover::maxBands, bandCount);

        // A new band count starts while the module as it was finishes the old layout; a further
        // change waits until this crossfade has ended.
        if (! fade.weight.isGliding())
        {
            // A stored count of 0 means no layout was set yet, so the first count is adopted
            // without a crossfade.
            if (fade.bandCount != 0 && bands != fade.bandCount)
            {
                // The copy is taken before setLayout changes module, so outgoing keeps the old
                // layout's filter memory.
                takeOver (outgoing, module);
                fade.outgoingBandCount = fade.bandCount;
                fade.weight.jumpTo (0.0f);
                fade.weight.setTarget (1.0f);
            }
            fade.bandCount = bands;
        }

        // Uses fade.bandCount, not bands, so a request made during a glide is held: during a 3 to
        // 2 glide a choice of 4 waits until a period start after the glide ends.
        setLayout (module, fade.bandCount);
        crossfading = fade.weight.isGliding();
        if (crossfading)
            setLayout (outgoing, fade.outgoingBandCount);
    }

    if (! crossfading)
    {
        module.process (left, right, n);
        return;
    }

    // Both copies must see the same input, so the outgoing one works on a copy before module
    // processes left and right.
    float oldLeft[dispatchChunk], oldRight[dispatchChunk];
    std::copy (left, left + n, oldLeft);
    std::copy (right, right + n, oldRight);
    outgoing.process (oldLeft, oldRight, n);
    module.process (left, right, n);

    // Combines the two results by fade.weight, which glides from 0 towards 1; once it stops
    // gliding, the next period start ends the crossfade.
    crossfadeStereo (left, right, oldLeft, oldRight, n, fade.weight);
}

void GlanzwerkProcessor::prepareModules()
{
    for (int b = 0; b < Modules::eqBandCount; ++b)
        eqBands[b].prepare (sampleRate, getEqBandSettings (b));

    matchEq.prepare (sampleRate); // every bell is redesigned at the first Match-EQ chunk
    tonalBalance.prepare (sampleRate);
    dynamics.prepare (sampleRate);
    bassFocus.prepare (sampleRate);
    impact.prepare (sampleRate);
    exciter.prepare (sampleRate);
    imager.prepare (sampleRate);
    maximizer.prepare (sampleRate);
    prepareCrossfades();
}

void GlanzwerkProcessor::processModule (int m, float* left, float* right, int n)
{
    switch (m)
    {
        case Modules::eq:    processEqualizer (left, right, n); break;
        case Modules::match: processMatchEq (left, right, n); break;
        case Modules::bal:   processTonalBalance (left, right, n); break;
        case Modules::dyn:   processDynamics (left, right, n); break;
        case Modules::bass:  processBassFocus (left, right, n); break;
        case Modules::imp:   processImpact (left, right, n); break;
        case Modules::exc:   processExciter (left, right, n); break;
        case Modules::img:   processImager (left, right, n); break;
        case Modules::max:   processMaximizer (left, right, n); break;
        default: break;
    }
}

void GlanzwerkProcessor::processEqualizer (float* left, float* right, int n)
{
    // Every band runs, an inactive one too: it fades itself out and in. The bands outside a type
    // crossfade gather in series and run together, where settled neighbours overlap.
    EqBand* series[Modules::eqBandCount];
    int seriesLength = 0;
    for (int b = 0; b < Modules::eqBandCount; ++b)
        processEqualizerBand (b, left, right, n, series, seriesLength);
    EqBand::processInSeries (series, seriesLength, left, right, n);

    for (int b = 0; b < Modules::eqBandCount; ++b)
        eqDynamicGainDb[b].store (eqBands[b].dynamicGainDb, std::memory_order_relaxed);
}

void GlanzwerkProcessor::processMatchEq (float* left, float* right, int n)
{
    // Targets are read only at period start, and easeTowards moves the bells towards them rather
    // than setting them at once.
    if (periodStarts)
    {
        float targets[MatchEqModule::bellCount];

        for (int i = 0; i < MatchEqModule::bellCount; ++i)
            targets[i] = matchGainsDb[i].load (std::memory_order_relaxed);

        matchEq.easeTowards (targets);
    }
    matchEq.process (left, right, n);
}

void GlanzwerkProcessor::processTonalBalance (float* left, float* right, int n)
{
    if (periodStarts)
    {
        const auto& p = *parameterPointers;
        float target[TonalBalanceModule::bandCount];

        for (int k = 0; k < TonalBalanceModule::bandCount; ++k)
            target[k] = p.tonalBalanceTarget[k].load (std::memory_order_relaxed);

        // bal_speed is a choice, passed as its index 0 to 2.
        tonalBalance.setSettings (p.balAmount->load(), p.balClarity->load(), truncated (p.balSpeed), p.balTilt->load(), target);
    }
    tonalBalance.process (left, right, n);

    for (int k = 0; k < TonalBalanceModule::bandCount; ++k)
    {
        tonalBalanceCorrectionDb[k].store (tonalBalance.correctionDb[k], std::memory_order_relaxed);
        tonalBalanceDeviationDb[k].store (tonalBalance.deviationDb[k], std::memory_order_relaxed);
        tonalBalanceTargetDb[k].store (tonalBalance.targetDb[k], std::memory_order_relaxed);
    }
}

void GlanzwerkProcessor::processDynamics (float* left, float* right, int n)
{
    const auto& p = *parameterPointers;
    float splits[Crossover::maxSplits];
    // These loads happen in every chunk, but the lambda that uses them runs only at period start
    // inside runWithLayoutCrossfade, so a continuing chunk's values go unused.
    loadSplits (p.dynSplit, splits);

    DynamicsBandParams bands[DynamicsModule::maxBands];

    for (int k = 0; k < DynamicsModule::maxBands; ++k)
        bands[k] = { p.dynThreshold[k]->load(), p.dynRatio[k]->load(), p.dynAttack[k]->load(),
                     p.dynRelease[k]->load(), p.dynGain[k]->load() };

    const float mix = p.dynMix->load();
    // During a crossfade the same splits, band settings and mix go to the outgoing copy too, with
    // its old band count.
    runWithLayoutCrossfade (Modules::dyn, dynamics, dynamicsOutgoing, truncated (p.dynBands), left, right, n,
                            [&] (DynamicsModule& module, int bandCount) { module.setParameters (bandCount, splits, bands, mix); });

    // Only the running module is metered; the outgoing copy's reduction is not shown during a
    // crossfade.
    for (int k = 0; k < DynamicsModule::maxBands; ++k)
        keepLowest (dynamicsGainReductionDb[k], dynamics.gainReductionDb[k]);
}

void GlanzwerkProcessor::processBassFocus (float* left, float* right, int n)
{
    const auto& p = *parameterPointers;
    if (periodStarts)
        bassFocus.setParameters (p.bassLo->load(), p.bassHi->load(), p.bassContrast->load(), p.bassGain->load());
    bassFocus.process (left, right, n);
    keepLargestMagnitude (bassFocusDeviationDb, bassFocus.deviationDb);
}

void GlanzwerkProcessor::processImpact (float* left, float* right, int n)
{
    const auto& p = *parameterPointers;
    float splits[Crossover::maxSplits], punch[ImpactModule::maxBands];
    loadSplits (p.impSplit, splits);
    loadBandValues (p.impPunch, punch);

    runWithLayoutCrossfade (Modules::imp, impact, impactOutgoing, truncated (p.impBands), left, right, n,
                            [&] (ImpactModule& module, int bandCount) { module.setParameters (bandCount, splits, punch); });

    for (int k = 0; k < ImpactModule::maxBands; ++k)
        keepLargestMagnitude (impactGainDb[k], impact.peakGainDb[k]);
}

void GlanzwerkProcessor::processExciter (float* left, float* right, int n)
{
    const auto& p = *parameterPointers;
    float splits[Crossover::maxSplits], drive[ExciterModule::maxBands];
    int modes[ExciterModule::maxBands];
    loadSplits (p.excSplit, splits);
    loadBandValues (p.excDrive, drive);

    for (int k = 0; k < ExciterModule::maxBands; ++k)
        modes[k] = juce::jlimit (0, 3, truncated (p.excMode[k]));

    const float mix = p.excMix->load();
    runWithLayoutCrossfade (Modules::exc, exciter, exciterOutgoing, truncated (p.excBands), left, right, n,
                            [&] (ExciterModule& module, int bandCount) { module.setParameters (bandCount, splits, drive, modes, mix); });
}

void GlanzwerkProcessor::processImager (float* left, float* right, int n)
{
    const auto& p = *parameterPointers;
    float splits[Crossover::maxSplits], width[ImagerModule::maxBands], stereoize[ImagerModule::maxBands];
    loadSplits (p.imgSplit, splits);
    loadBandValues (p.imgWidth, width);
    loadBandValues (p.imgStereoize, stereoize);

    runWithLayoutCrossfade (Modules::img, imager, imagerOutgoing, truncated (p.imgBands), left, right, n,
                            [&] (ImagerModule& module, int bandCount) { module.setParameters (bandCount, splits, width, stereoize); });
}

void GlanzwerkProcessor::processMaximizer (float* left, float* right, int n)
{
    const auto& p = *parameterPointers;
    // A member, not a local: continuing chunks reuse the values the period's first chunk loaded.
    MaximizerParams& params = periodMaximizerParams;
    if (periodStarts)
    {
        params.gainDb = p.maxGain->load();
        params.ceilingDb = p.maxCeiling->load();
        params.character = p.maxCharacter->load();
        params.mode = truncated (p.maxMode);
        params.transientsPercent = p.maxTransients->load();
        params.linkPercent = p.maxLink->load();
        params.truePeak = p.maxTruePeak->load() > 0.5f;
        params.on = moduleOnParams[Modules::max]->load() > 0.5f;
    }

    // Runs in every chunk: switched off it keeps the signal in its look-ahead delay, so the latency holds.
    maximizer.process (left, right, n, params);
    keepLowest (maximizerGainReductionDb, maximizer.gainReductionDb);
}

void GlanzwerkProcessor::publishGainReductionHolds (int blockLength)
{
    // The holds fall back at 6 dB per second.
    const auto fallBack = (float) (blockLength * 6.0 / sampleRate);

    // The hold rises by fallBack, never above 0 and never above the current reduction: hold -6,
    // current -2 and fallBack 0.06 give -5.94, while a current -8 pulls it to -8.
    maximizerHoldState = std::min (std::min (maximizerHoldState + fallBack, 0.0f), maximizer.gainReductionDb);
    maximizerGainReductionHoldDb.store (isModuleOn (Modules::max) ? maximizerHoldState : 0.0f, std::memory_order_relaxed);

    const bool dynamicsOn = isModuleOn (Modules::dyn);

    for (int k = 0; k < Modules::maxModuleBands; ++k)
    {
        dynamicsHoldState[k] = std::min (std::min (dynamicsHoldState[k] + fallBack, 0.0f), dynamics.gainReductionDb[k]);
        dynamicsGainReductionHoldDb[k].store (dynamicsOn ? dynamicsHoldState[k] : 0.0f, std::memory_order_relaxed);
    }
}
