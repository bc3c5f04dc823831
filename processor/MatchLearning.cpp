#include "processor/GlanzwerkProcessor.h"

#include "processor/MatchCorrection.h"

#include <algorithm>
#include <cmath>

namespace
{
    // Ticks a stop request may wait for the audio thread before the timer ends learning itself
    // (the ninth tick, about 0.6 s, when the host is not processing).
    constexpr int learnStopTimeoutTicks = 8;

    // Learning of one second or less does not describe the song: the previous curve stays.
    constexpr double shortestLearningSeconds = 1.0;

    constexpr float noLearnedLevelDb = -140.0f;
} // namespace

void GlanzwerkProcessor::startMatchLearning()
{
    if (matchLearning.load())
        return;

    // The audio thread does not touch the analyser while matchLearning is clear, and it is set last.
    matchLearnAnalyser.reset();
    matchLearnDone.store (false);
    matchLearnStopRequest.store (false);
    matchLearnTicks = 0;
    matchLearning.store (true);
}

void GlanzwerkProcessor::stopMatchLearning()
{
    if (matchLearning.load())
        matchLearnStopRequest.store (true);
}

void GlanzwerkProcessor::serviceMatchLearning()
{
    // Without audio no chunk reaches the Match position to take the stop request.
    if (matchLearnStopRequest.load() && ++matchLearnTicks > learnStopTimeoutTicks)
    {
        matchLearnStopRequest.store (false);
        matchLearning.store (false);
        matchLearnDone.store (true);
    }

    if (! matchLearnDone.exchange (false))
        return;

    matchLearnTicks = 0;
    auto levels = matchLearnAnalyser.getBandLevelsDb();

    if ((double) matchLearnAnalyser.sampleCount / matchLearnAnalyser.sampleRate > shortestLearningSeconds)
    {
        for (auto& level : levels)
            if (! std::isfinite (level))
                level = noLearnedLevelDb;

        const juce::ScopedLock lock (referenceLock);
        sourceCurveDb = levels;
        sourceValid = true;
    }

    matchStateDirty.store (true);
    matchTargetDirty.store (true);
}

BandCurve GlanzwerkProcessor::computeMatchCorrection() const
{
    BandCurve reference {}, source {};

    {
        const juce::ScopedLock lock (referenceLock);

        if (! referenceValid || ! sourceValid)
            return {};

        reference = referenceCurveDb;
        source = sourceCurveDb;
    }

    const auto& p = *parameterPointers;
    return matchCorrection (reference, source, p.matchAmount->load(), p.matchSmooth->load(), sampleRate);
}

void GlanzwerkProcessor::updateMatchTarget()
{
    const auto correction = computeMatchCorrection();
    const bool anyCorrection = std::any_of (correction.begin(), correction.end(), [] (float c) { return std::abs (c) > 0.01f; });
    const auto gains = anyCorrection ? fitMatchEqGains (correction, sampleRate) : BandCurve {};

    for (int i = 0; i < MatchEqModule::bellCount; ++i)
        matchGainsDb[i].store (gains[(size_t) i]);
}
