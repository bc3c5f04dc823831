#include "assistant/ReferencePlayer.h"

#include "assistant/ReferenceLoading.h"

#include <cmath>

// A new player rate: every track prepared for another rate is brought to it on the worker thread.
// The file is the best source; when it cannot be read any more (a drive unplugged, the file deleted
// or broken since), the samples the track already holds are converted instead, so that the song
// never changes its pitch. Until a track is done, playback steps through it at the ratio of the rates.

void ReferencePlayer::setSampleRate (double rate)
{
    if (! (rate > 0.0 && std::isfinite (rate)) || std::abs (rate - sampleRate.load()) < rateTolerance)
        return;

    sampleRate.store (rate);

    // A load still running for the old rate notices the change when it inserts (see insert).
    for (auto& track : copyTracks())
        if (track != nullptr && std::abs (track->sampleRate - rate) > rateTolerance)
            queueJob (track->file, rate, track);
}

void ReferencePlayer::convertForRate (TrackPointer held, double rate)
{
    juce::ScopedNoDenormals noDenormals;
    const auto shouldStop = stopRequestOfThisJob();

    try
    {
        auto decoded = referenceLoading::decodeFile (held->file, shouldStop);

        if (decoded.stopped || shouldStop())
            return;

        if (! decoded.readable)
        {
            decoded.audio.makeCopyOf (held->audio);
            decoded.sampleRate = held->sampleRate;
        }

        // A track the user removed meanwhile stays removed; no error is shown for a conversion.
        if (prepareAndInsert (held->file, decoded.audio, decoded.sampleRate, rate, true, shouldStop))
            publish();
    }
    catch (const std::exception&)
    {
        // Out of memory: the track stays as it is and plays at the ratio of the rates.
    }
}
