/*
 * Runs the audio-thread path of each host block. runBlock splits the block into chunks that never
 * cross a control period, keeps a latency-delayed copy of the input for host bypass, and hands
 * each chunk to processChunk. processChunk applies input gain, meters, listens for the assistant,
 * feeds the dry delay, renders the reference, runs the module chain, applies output gain, measures
 * for the fine-tune, mixes the listening sources, dithers and measures correlation. Parameters and
 * the chain order are read only where periodStarts is true, so they stay fixed within one control
 * period. After all chunks, publishBlockReadouts copies meter and analyser values into atomics for
 * the other threads.
 */
#include "processor/GlanzwerkProcessor.h"

#include "dsp/FilterCore.h"
#include "processor/HostTransport.h"

#include <cmath>

namespace
{
    // Sizes the stack buffers in runBlock and processChunk; this is enough because the chunk loop
    // never makes a chunk longer than the rest of one control period.
    constexpr int maxChunk = 512;
    static_assert (GlanzwerkProcessor::controlPeriodSamples == maxChunk, "a chunk never crosses a control period");

    float largestMagnitude (const float* samples, int n)
    {
        float peak = 0.0f;

        for (int i = 0; i < n; ++i)
            peak = std::max (peak, std::abs (samples[i]));

        return peak;
    }

    // Peaks accumulate until a reader takes them by exchanging with 0; losing one chunk's
    // peak to that race is harmless.
    void raisePeak (std::atomic<float>& readout, float peak)
    {
        if (peak > readout.load (std::memory_order_relaxed))
            readout.store (peak, std::memory_order_relaxed);
    }

    // NaN and both infinities become 0; every finite value passes unchanged.
    float finiteOrSilence (float sample)
    {
        return std::isfinite (sample) ? sample : 0.0f;
    }

    // For example, -6 dB gives 10^(-0.3) ≈ 0.501 and 0 dB gives exactly 1.
    float gainFromDecibels (float decibels)
    {
        return std::pow (10.0f, decibels / 20.0f);
    }
} // namespace

void GlanzwerkProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    runBlock (buffer, false);
}

void GlanzwerkProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // The chain runs on while its output goes unheard (see HostBypass).
    runBlock (buffer, true);
}

// Shared by both host entry points; bypassed only chooses which signal the final crossfade heads
// for, so meters, analysers and the assistant see the chain's output either way.
void GlanzwerkProcessor::runBlock (juce::AudioBuffer<float>& buffer, bool bypassed)
{
    juce::ScopedNoDenormals noDenormals;

    const int numSamples = buffer.getNumSamples();

    // Channels beyond the inputs carry no input of their own and are set to silence before
    // anything else runs.
    for (int channel = getTotalNumInputChannels(); channel < buffer.getNumChannels(); ++channel)
        buffer.clear (channel, 0, numSamples);

    // Before the first prepare nothing is sized for the host's rate: audio passes unprocessed.
    if (! prepared)
        return;

    const int mainInputChannels = getChannelCountOfBus (true, 0);
    // At most two channels are processed; a mono main bus gives 1, which leaves right null below.
    const int usable = std::min (buffer.getNumChannels(), std::min (2, mainInputChannels));

    if (usable == 0 || numSamples == 0)
        return;

    // exchange consumes the request, so one request set by another thread resets both loudness
    // meters exactly once, at a block start.
    if (resetLoudnessRequest.exchange (false))
    {
        inputMeter.reset();
        outputMeter.reset();
    }

    if (displayAnalyserResetRequest.exchange (false))
        displayAnalyser.reset();

    readTransport();

    const float* sidechainLeft = nullptr;
    const float* sidechainRight = nullptr;
    auto* sidechainBus = getBusCount (true) >= 2 ? getBus (true, 1) : nullptr;
    const int sidechainChannels = sidechainBus != nullptr && sidechainBus->isEnabled() ? sidechainBus->getNumberOfChannels() : 0;
    sidechainActive.store (sidechainChannels > 0, std::memory_order_relaxed);

    // The sidechain channels sit in the buffer right after the main input channels; the size check
    // keeps the read pointers inside the buffer.
    if (sidechainChannels > 0 && buffer.getNumChannels() >= mainInputChannels + sidechainChannels)
    {
        sidechainLeft = buffer.getReadPointer (mainInputChannels);
        // A mono sidechain feeds its single channel to both sides.
        sidechainRight = buffer.getReadPointer (sidechainChannels > 1 ? mainInputChannels + 1 : mainInputChannels);
    }

    float* left = buffer.getWritePointer (0);
    float* right = usable == 2 ? buffer.getWritePointer (1) : nullptr;
    const int latency = getLatencySamples();

    // Example with controlPeriodSamples 512: streamPosition % 512 is 400 and the block has 300
    // samples, so the first chunk has 112 samples and ends the period, and the second has 188 with
    // periodStarts true.
    for (int offset = 0, n = 0; offset < numSamples; offset += n)
    {
        const int intoPeriod = (int) (streamPosition % controlPeriodSamples);
        n = std::min (controlPeriodSamples - intoPeriod, numSamples - offset);
        periodStarts = intoPeriod == 0;
        float* chunkRight = right != nullptr ? right + offset : scratchRight.data();

        // A mono bus runs the stereo chain with the left channel on both sides; the right result is dropped.
        if (right == nullptr)
            std::copy (left + offset, left + offset + n, scratchRight.data());

        // Taken before processChunk, because the chain overwrites left and right in place.
        float bypassedLeft[maxChunk], bypassedRight[maxChunk];
        hostBypass.delay (left + offset, chunkRight, bypassedLeft, bypassedRight, n, latency);

        processChunk (left + offset, chunkRight, n,
                      sidechainLeft != nullptr ? sidechainLeft + offset : nullptr,
                      sidechainRight != nullptr ? sidechainRight + offset : nullptr);

        hostBypass.crossfade (left + offset, chunkRight, bypassedLeft, bypassedRight, n, bypassed);
        streamPosition += n;

        // Advances once per chunk, so each later chunk of the same block sees a time matching its
        // position.
        if (transport.hasTime)
            transport.timeSeconds += n / sampleRate;
    }

    publishBlockReadouts();

    if (displayAnalysisEnabled.load (std::memory_order_relaxed))
        publishGainReductionHolds (numSamples);
}

void GlanzwerkProcessor::readTransport()
{
    auto* hostPlayHead = getPlayHead();
    // Without a play head the transport is built from an empty position.
    transport = transportFromHost (hostPlayHead != nullptr ? hostPlayHead->getPosition() : juce::nullopt,
                                   wrapperType == wrapperType_Standalone);
}

// The order of steps matters: the dry copy is taken after input gain, the fine-tune meter reads
// the master before the listening mix, and dither and the correlation readout work on what is
// finally heard.
void GlanzwerkProcessor::processChunk (float* left, float* right, int n, const float* sidechainLeft, const float* sidechainRight)
{
    const auto& p = *parameterPointers;

    // The listening mix's targets and level matching as the meters read at the period's start.
    if (periodStarts)
        setListeningTargets();

    // Input gain, then input meters. A sample that is not a finite number (a broken plug-in
    // upstream) counts as silence here: one NaN inside a filter state would mute every module
    // after it for good.
    if (periodStarts)
        inputGainSmoother.setTargetValue (gainFromDecibels (p.inGain->load()));

    // The smoother steps every sample, while its target changes only at a period start, so a gain
    // change ramps rather than jumps.
    for (int i = 0; i < n; ++i)
    {
        const auto g = inputGainSmoother.getNextValue();
        left[i] = finiteOrSilence (left[i] * g);
        right[i] = finiteOrSilence (right[i] * g);
    }

    raisePeak (inputPeak[0], largestMagnitude (left, n));
    raisePeak (inputPeak[1], largestMagnitude (right, n));
    inputMeter.process (left, right, n);

    if (assistantState.load() == assistantListening)
        listenToAssistantWindow (left, right, n);

    // The unprocessed signal, delayed by the chain's latency so that comparing never jumps in time.
    float dryLeft[maxChunk], dryRight[maxChunk];
    // Reading a slot before overwriting it delays the dry signal by exactly dryLength samples.
    const int dryLength = dryDelay.length();

    for (int i = 0; i < n; ++i)
    {
        dryLeft[i] = dryDelay.left[(size_t) dryDelayIndex];
        dryRight[i] = dryDelay.right[(size_t) dryDelayIndex];
        dryDelay.left[(size_t) dryDelayIndex] = left[i];
        dryDelay.right[(size_t) dryDelayIndex] = right[i];

        if (++dryDelayIndex >= dryLength)
            dryDelayIndex = 0;
    }

    float referenceLeft[maxChunk], referenceRight[maxChunk];
    // Rendered before runChain because the chain changes left and right in place.
    renderReference (referenceLeft, referenceRight, n, sidechainLeft, sidechainRight);

    runChain (left, right, n);

    if (periodStarts)
    {
        // Output gain and the dither choice are latched per period like the input gain.
        outputGainSmoother.setTargetValue (gainFromDecibels (p.outGain->load()));
        periodDither = (int) p.dither->load();
    }

    for (int i = 0; i < n; ++i)
    {
        const auto g = outputGainSmoother.getNextValue();
        left[i] *= g;
        right[i] *= g;
    }

    outputMeter.process (left, right, n);

    if (displayAnalysisEnabled.load (std::memory_order_relaxed))
        displayAnalyser.process (left, right, n);

    if (assistantState.load() == assistantFineTune)
    {
        const auto generation = fineTuneGeneration.load();

        // A changed generation means a gain change by the message thread; the meter restarts so
        // its reading covers only audio after that change.
        if (generation != fineTuneMeterGeneration)
        {
            fineTuneMeterGeneration = generation;
            fineTuneMeter.reset();
        }

        fineTuneMeter.process (left, right, n);

        // Readings before their generation, so that a reader seeing the generation sees its readings.
        fineTuneLufs.store (fineTuneMeter.integratedLufs);
        fineTuneBlocks.store (fineTuneMeter.gatedBlockCount);
        fineTuneResultGeneration.store (generation);
    }

    mixListeningSources (left, right, n, dryLeft, dryRight, referenceLeft, referenceRight);

    dither.process (left, right, n, periodDither);

    measureOutputCorrelationAndPeaks (left, right, n);
    vectorscopeFifo.push (left, right, n);
}

// Runs only while the assistant state is listening, as checked by processChunk for each chunk.
void GlanzwerkProcessor::listenToAssistantWindow (const float* left, const float* right, int n)
{
    // A new run starts its window here, on the thread that owns it.
    const int generation = assistantRunGeneration.load();

    if (generation != assistantListenGeneration)
    {
        assistantListenGeneration = generation;
        resetListeningWindow();
    }

    // The window is judged a control period at a time, so what counts as quiet never depends on
    // the host's blocks: the period's samples gather until it is complete.
    if (assistantPeriodFill + n > controlPeriodSamples)
        assistantPeriodFill = 0;
    // The reset above drops a partial period rather than let the fill grow past
    // controlPeriodSamples.
    std::copy (left, left + n, assistantPeriodLeft + assistantPeriodFill);
    std::copy (right, right + n, assistantPeriodRight + assistantPeriodFill);
    assistantPeriodFill += n;

    // streamPosition is advanced only after processChunk returns, so streamPosition + n is where
    // this chunk ends; the period is judged once that end lands on a period boundary.
    if ((streamPosition + n) % controlPeriodSamples != 0)
        return;

    // Less than a full period when listening began in the middle of one.
    const int filled = assistantPeriodFill;
    assistantPeriodFill = 0;
    judgeListeningPeriod (assistantPeriodLeft, assistantPeriodRight, filled, generation);
}

void GlanzwerkProcessor::judgeListeningPeriod (const float* left, const float* right, int n, int generation)
{
    double sumSquares = 0.0;
    float peak = 0.0f;

    for (int i = 0; i < n; ++i)
    {
        sumSquares += (double) left[i] * left[i] + (double) right[i] * right[i];
        peak = std::max (peak, std::max (std::abs (left[i]), std::abs (right[i])));
    }

    // The mean over both channels. A full-scale sine gives 0.5, about -3 dB; the -60 dB gate is a
    // mean square of 1e-6, an RMS of 0.001.
    const auto meanSquare = sumSquares / (2.0 * n);

    // Quiet passages (below −60 dB) do not count as music heard.
    if (10.0 * std::log10 (std::max (meanSquare, 1e-20)) >= -60.0)
    {
        assistantAnalyser.process (left, right, n);
        assistantMeter.process (left, right, n);

        double midBands[Crossover::maxBands], sideBands[Crossover::maxBands];

        for (int i = 0; i < n; ++i)
        {
            // Mid and side go through separate crossover channels, 0 and 1, so each keeps its own
            // filter state; only the first three bands are summed.
            assistantCrossover.split (0, ((double) left[i] + right[i]) * 0.5, midBands);
            assistantCrossover.split (1, ((double) left[i] - right[i]) * 0.5, sideBands);

            for (int b = 0; b < 3; ++b)
            {
                assistantMidEnergy[b] += midBands[b] * midBands[b];
                assistantSideEnergy[b] += sideBands[b] * sideBands[b];
            }
        }

        assistantSamples += n;
        assistantSumSquares += sumSquares;
        assistantPeak = std::max (assistantPeak, (double) peak);
    }

    // Only periods above the gate add to assistantSamples, so quiet passages lengthen the
    // listening; the window is full at 15 seconds, or at 3 seconds after a quick finish.
    const auto seconds = (double) assistantSamples / sampleRate;
    assistantProgress.store ((float) juce::jlimit (0.0, 1.0, seconds / 15.0));

    if (seconds >= 15.0 || (assistantQuickFinish.load() && seconds >= 3.0))
    {
        // A cancel stored meanwhile by the message thread wins; the generation tells the timer
        // which run this window belongs to.
        assistantMeasuredGeneration.store (generation);
        int expected = assistantListening;
        // Changes only listening to measured; if the state was set to idle meanwhile, it stays
        // idle.
        assistantState.compare_exchange_strong (expected, assistantMeasured);
    }
}

void GlanzwerkProcessor::renderReference (float* referenceLeft, float* referenceRight, int n,
                                          const float* sidechainLeft, const float* sidechainRight)
{
    const auto& p = *parameterPointers;

    // Source 1 is the sidechain; any other value plays the reference player.
    if ((int) p.refSource->load() == 1)
    {
        // The sidechain reference runs through a delay line as long as the chain's latency.
        const int length = sidechainRing.length();

        // Same read-before-write ring as the dry delay; without a sidechain the ring fills with
        // silence, so the reference fades to zero after one ring length.
        for (int i = 0; i < n; ++i)
        {
            referenceLeft[i] = sidechainRing.left[(size_t) sidechainRingIndex];
            referenceRight[i] = sidechainRing.right[(size_t) sidechainRingIndex];
            sidechainRing.left[(size_t) sidechainRingIndex] = sidechainLeft != nullptr ? finiteOrSilence (sidechainLeft[i]) : 0.0f;
            sidechainRing.right[(size_t) sidechainRingIndex] = sidechainRight != nullptr ? finiteOrSilence (sidechainRight[i]) : 0.0f;

            if (++sidechainRingIndex >= length)
                sidechainRingIndex = 0;
        }

        sidechainMeter.process (referenceLeft, referenceRight, n);
        sidechainShortTermLufs.store (sidechainMeter.shortTermLufs, std::memory_order_relaxed);
        return;
    }

    referencePlayer.render (referenceLeft, referenceRight, n, transport,
                            p.refFollow->load() > 0.5f, p.refLock->load() > 0.5f, p.refLoop->load() > 0.5f);
}

void GlanzwerkProcessor::runChain (float* left, float* right, int n)
{
    const auto& p = *parameterPointers;
    const int analyser = (int) p.analyzer->load(); // 0 Aus, 1 Pre, 2 Post, 3 Beide
    const int selected = selectedModule.load (std::memory_order_relaxed);
    const bool tapInput = analyser == 1 || analyser == 3;
    const bool tapOutput = analyser == 2 || analyser == 3;

    // Latching the order at a period start keeps it fixed for the whole period even if another
    // thread reorders the modules in the middle of it.
    if (periodStarts)
        for (int position = 0; position < Modules::count; ++position)
            periodChainOrder[position] = chainOrder[position].load();

    for (int position = 0; position < Modules::count; ++position)
    {
        const int m = periodChainOrder[position];

        // The selected module's input and output feed the analyser FIFOs according to the analyser
        // choice noted above.
        if (m == selected && tapInput)
            analyserPreFifo.pushMono (left, right, n);

        // The Match-EQ learns its input whether it is switched on or not, before it processes it.
        if (m == Modules::match && matchLearning.load())
        {
            // A stop request is consumed once; learning then ends before this chunk is analysed,
            // and matchLearnDone tells the other threads it has ended.
            if (matchLearnStopRequest.exchange (false))
            {
                matchLearning.store (false);
                matchLearnDone.store (true);
            }
            else
            {
                matchLearnAnalyser.process (left, right, n);
            }
        }

        // The maximizer always runs: switched off it still delays by its look-ahead, so the latency holds.
        // The other modules crossfade when they are switched.
        if (m == Modules::max)
            processModule (m, left, right, n);
        else
            runSwitchedModule (m, left, right, n);

        if (m == selected && tapOutput)
            analyserPostFifo.pushMono (left, right, n);
    }

    moduleWeightsPrimed = true;
}

void GlanzwerkProcessor::mixListeningSources (float* left, float* right, int n, const float* dryLeft, const float* dryRight,
                                              const float* referenceLeft, const float* referenceRight)
{
    const float* targets = periodListenTargets;
    const bool crossfading = periodListenCrossfades;
    // At 48 kHz the step is 1/960 per sample, so a weight moving from 0 to 1 takes 960 samples,
    // i.e. 20 ms.
    const auto step = (float) (1.0 / (0.02 * sampleRate)); // a 20 ms crossfade

    for (int i = 0; i < n; ++i)
    {
        const auto dryGain = dryMatchSmoother.getNextValue();
        const auto referenceGain = referenceMatchSmoother.getNextValue();

        if (crossfading)
            for (int k = 0; k < 3; ++k)
                listenMix[k] = listenMix[k] < targets[k] ? std::min (targets[k], listenMix[k] + step)
                                                         : std::max (targets[k], listenMix[k] - step);

        // While the processed weight is exactly 1 the sample stays as the chain made it; the match
        // smoothers above still advance.
        if (listenMix[0] == 1.0f)
            continue;

        left[i] = listenMix[0] * left[i] + listenMix[1] * dryGain * dryLeft[i] + listenMix[2] * referenceGain * referenceLeft[i];
        right[i] = listenMix[0] * right[i] + listenMix[1] * dryGain * dryRight[i] + listenMix[2] * referenceGain * referenceRight[i];
    }
}

void GlanzwerkProcessor::setListeningTargets()
{
    const auto& p = *parameterPointers;
    const bool listenReference = p.refListen->load() > 0.5f;
    // Listening to the reference wins over the dry comparison when both are switched on.
    const bool listenDry = ! listenReference && p.compare->load() > 0.5f;
    float* targets = periodListenTargets;
    targets[0] = listenReference || listenDry ? 0.0f : 1.0f;
    targets[1] = listenDry ? 1.0f : 0.0f;
    targets[2] = listenReference ? 1.0f : 0.0f;
    periodListenCrossfades = listenMix[0] != targets[0] || listenMix[1] != targets[1] || listenMix[2] != targets[2];

    // Example: output -9 LUFS and input -18 LUFS give the dry signal +9 dB; the difference is
    // limited to ±24 dB, and a meter at or below -70 LUFS leaves the gain at 1.
    const bool matchLevel = p.matchLevel->load() > 0.5f;
    const float outputLufs = outputMeter.shortTermLufs;
    const float inputLufs = inputMeter.shortTermLufs;

    // Level matching: the unprocessed signal and the reference are brought to the master's loudness.
    dryMatchSmoother.setTargetValue (matchLevel && outputLufs > -70.0f && inputLufs > -70.0f
                                         ? gainFromDecibels (juce::jlimit (-24.0f, 24.0f, outputLufs - inputLufs))
                                         : 1.0f);

    // Takes the loudness of the same source that renderReference plays.
    const float referenceLoudness = (int) p.refSource->load() == 1 ? sidechainMeter.shortTermLufs : referencePlayer.activeLufs.load();
    const float offset = matchLevel && outputLufs > -70.0f && referenceLoudness > -70.0f
                             ? juce::jlimit (-24.0f, 24.0f, outputLufs - referenceLoudness)
                             : 0.0f;
    referenceLevelOffsetDb.store (offset, std::memory_order_relaxed);
    referenceMatchSmoother.setTargetValue (gainFromDecibels (offset));
}

void GlanzwerkProcessor::measureOutputCorrelationAndPeaks (const float* left, const float* right, int n)
{
    // Exponential averages of l·r, l² and r²; their ratio is the correlation. Identical channels
    // read 1, inverted channels -1, and near silence reads 1.
    const auto c = correlationCoef;

    for (int i = 0; i < n; ++i)
    {
        const double l = left[i], r = right[i];
        correlationSums[0] = c * correlationSums[0] + (1.0 - c) * l * r;
        correlationSums[1] = c * correlationSums[1] + (1.0 - c) * l * l;
        correlationSums[2] = c * correlationSums[2] + (1.0 - c) * r * r;
    }

    const auto norm = std::sqrt (correlationSums[1] * correlationSums[2]);
    correlation.store (norm > 1e-9 ? (float) juce::jlimit (-1.0, 1.0, correlationSums[0] / norm) : 1.0f, std::memory_order_relaxed);

    raisePeak (outputPeak[0], largestMagnitude (left, n));
    raisePeak (outputPeak[1], largestMagnitude (right, n));
}

void GlanzwerkProcessor::publishBlockReadouts()
{
    outputMomentaryLufs.store (outputMeter.momentaryLufs);
    outputShortTermLufs.store (outputMeter.shortTermLufs);
    outputIntegratedLufs.store (outputMeter.integratedLufs);
    outputLoudnessRange.store (outputMeter.loudnessRange);
    outputTruePeakDb.store (linearToDbFloored (outputMeter.truePeak, -120.0f));
    inputShortTermLufs.store (inputMeter.shortTermLufs);

    if (! displayAnalysisEnabled.load (std::memory_order_relaxed))
        return;

    const auto& analyser = displayAnalyser;

    for (int i = 0; i < bandCurveSize; ++i)
    {
        // Bands centred at or above 0.45 of the analyser's rate read -140 dB; at 48 kHz that limit
        // is 21.6 kHz.
        const bool measurable = bandCentreHz (i) < 0.45 * analyser.sampleRate;
        spectrumDb[i].store (measurable ? (float) (10.0 * std::log10 (std::max (analyser.bandEnergy[i], 1e-14))) - analyser.bandCorrectionDb[i]
                                        : -140.0f,
                             std::memory_order_relaxed);
    }

    // Side against mid energy per band in dB: equal energies read 0 dB, and the 1e-14 terms keep
    // silence from taking the log of zero.
    for (int k = 0; k < 3; ++k)
        stereoRatioDb[k].store ((float) (10.0 * std::log10 ((1e-14 + analyser.sideEnergy[k]) / (1e-14 + analyser.midEnergy[k]))),
                                std::memory_order_relaxed);

    // Both floors sit at -140 dB: 1e-14 for the mean square, 1e-7 for the linear peak.
    rmsDb.store ((float) (10.0 * std::log10 (std::max (analyser.meanSquare, 1e-14))), std::memory_order_relaxed);
    peakDb.store ((float) (20.0 * std::log10 (std::max (analyser.peak, 1e-7))), std::memory_order_relaxed);
}
