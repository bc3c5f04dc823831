#include "reference/ReferencePlayer.h"

#include "reference/ReferenceLoading.h"

#include <cmath>

// A new player rate: every track prepared for another rate is brought to it by the load worker,
// queued in turn with the loads. The file is the best source; when it cannot be read any more (a
// drive unplugged, the file deleted, broken or replaced by a pipe since) or gives fewer samples than
// the track holds (cut short since), the samples the track already holds are converted instead, so
// that the song never changes its pitch or loses its end. Until a track is done, playback steps
// through it at the ratio of the rates.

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

void ReferencePlayer::finishConversion (referenceLoading::DecodedFile& decoded, const Track& held, double rate,
                                        const referenceLoading::StopRequest& shouldStop)
{
    try
    {
        if (decoded.stopped || shouldStop())
            return;

        double songSeconds = held.songSeconds;

        if (! decoded.readable || decodesShorter (decoded, held))
        {
            decoded.audio.makeCopyOf (held.audio);
            decoded.sampleRate = held.sampleRate;
        }
        else
        {
            songSeconds = decoded.audio.getNumSamples() / decoded.sampleRate;
        }

        // A track the user removed meanwhile stays removed; no error is shown for a conversion.
        if (prepareAndInsert (held.file, decoded.audio, decoded.sampleRate, songSeconds, rate, held.requestOrder, true, shouldStop)
            == Insertion::done)
            publish();
    }
    catch (const std::exception&)
    {
        // Out of memory: the track stays as it is and plays at the ratio of the rates.
    }
}

bool ReferencePlayer::decodesShorter (const referenceLoading::DecodedFile& decoded, const Track& held)
{
    // The length the file would have had at the held track's rate, counted as the load counts it.
    // A file cut off since (or still being written) gives less than the track holds: the full
    // song in the track is worth more than a fresh read of part of it.
    const int count = decoded.audio.getNumSamples();
    const int atHeldRate = std::abs (decoded.sampleRate - held.sampleRate) < rateTolerance
                               ? count
                               : referenceLoading::resampledLength (count, decoded.sampleRate / held.sampleRate);
    return atHeldRate < held.audio.getNumSamples();
}
