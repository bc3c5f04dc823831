#include "reference/ReferencePlayer.h"

#include <cmath>

// Playback on the audio thread: one try of the spin lock, then per sample only an index, a copy
// and a comparison. The track's own rate converts every time in seconds. A jump of the sound (another
// song, a seek, the wrap of the loop, the host moving) is crossfaded along a half cosine over 20 ms,
// as the module switches are: the sound heard so far runs on from where it was and fades out.
namespace
{
    constexpr double playbackCrossfadeSeconds = 0.02;

    /** Sample of a channel at a position; silence outside the track. Whole positions (the normal
        case) copy the sample; others (a track still waiting for its conversion to a new player
        rate) interpolate linearly. */
    float sampleAt (const float* channel, int length, double position) noexcept
    {
        if (! (position >= 0.0 && position < (double) length))
            return 0.0f;

        const auto index = (int) position;
        const auto fraction = (float) (position - index);

        if (fraction == 0.0f || index + 1 >= length)
            return channel[index];

        return channel[index] + fraction * (channel[index + 1] - channel[index]);
    }
} // namespace

double ReferencePlayer::stepOf (const Track* track) const noexcept
{
    // A track prepared for another rate (its conversion is still running) keeps its pitch.
    const auto rate = sampleRate.load (std::memory_order_relaxed);
    return track != nullptr && rate > 0.0 && std::abs (track->sampleRate - rate) > rateTolerance ? track->sampleRate / rate : 1.0;
}

void ReferencePlayer::startCrossfade (const Voice& from, double rate) noexcept
{
    outgoing = from;
    crossfade.prepare ((int) std::lround (playbackCrossfadeSeconds * rate));
    crossfade.jumpTo (0.0f);
    crossfade.setTarget (1.0f);
}

void ReferencePlayer::retargetVoices (const Track* from, const Track* to) noexcept
{
    for (auto* voice : { &heard, &outgoing })
    {
        if (voice->track == from)
        {
            voice->position *= to->sampleRate / from->sampleRate;
            voice->track = to;
        }
    }
}

void ReferencePlayer::forgetVoicesOf (const Track* track) noexcept
{
    for (auto* voice : { &heard, &outgoing })
        if (voice->track == track)
            voice->track = nullptr;
}

void ReferencePlayer::render (float* left, float* right, int n, const TransportSnapshot& transport,
                              bool follow, bool lockToHost, bool loop) noexcept
{
    const auto silence = [&] {
        std::fill (left, left + n, 0.0f);
        std::fill (right, right + n, 0.0f);
    };

    if (! lock.tryEnter())
    {
        silence();
        return;
    }

    const int index = active.load();

    if (index < 0 || index >= (int) tracks.size())
    {
        sounding = false;
        lock.exit();
        silence();
        return;
    }

    const auto& track = *tracks[(size_t) index];
    const double rate = track.sampleRate;
    const int length = track.audio.getNumSamples();

    // The play region [start, end) in samples. The conditions are written so that a non-finite
    // loop point falls back to the whole track instead of reading past its end.
    double end = loopEnd.load() * rate;
    double start = loopStart.load() * rate;

    if (! (start + 0.05 * rate < end && end <= length))
        end = length;

    if (! (start >= 0.0 && start < end))
        start = 0.0;

    const auto seek = seekSeconds.exchange (-1.0);

    if (seek >= 0.0)
        playheadSamples = seek * rate;

    const bool playing = ! (follow && ! transport.isPlaying);

    // Following the host's time overrides a pending seek.
    if (lockToHost && transport.hasTime && playing)
    {
        auto hostPosition = rate * transport.timeSeconds;

        if (loop)
            hostPosition = std::fmod (std::max (hostPosition, 0.0), end - start) + start;

        playheadSamples = hostPosition;
    }

    // Less than a sample beyond the end is the end: the song's own length (which the views show and
    // seek to) lies that far beyond converted samples, and a playhead carried over from another rate
    // may land there. Only further beyond (a seek past the end, a shorter song made active) does
    // the region start again.
    if (playheadSamples > length && playheadSamples <= length + 1.0)
        playheadSamples = length;

    if (! (playheadSamples >= 0.0 && playheadSamples <= length))
        playheadSamples = start;

    // The sound jumps when the song changed or the playhead moved away from where it left off.
    if (playing && sounding && (heard.track != &track || std::abs (playheadSamples - heard.position) >= 1.0))
        startCrossfade (heard, rate);

    const double step = stepOf (&track);
    const double outgoingStep = stepOf (outgoing.track);
    const float* sourceLeft = track.audio.getReadPointer (0);
    const float* sourceRight = track.audio.getReadPointer (1);
    bool soundingNow = false;

    for (int i = 0; i < n; ++i)
    {
        if (! playing || (playheadSamples >= end && ! loop))
        {
            left[i] = 0.0f;
            right[i] = 0.0f;
            soundingNow = false;
            crossfade.jumpTo (1.0f);
            continue;
        }

        if (playheadSamples >= end)
        {
            // The song running on beyond the region fades out. Where the region ends with the song
            // there is nothing to run on: the wrap is left to the song, so a song made to loop stays seamless.
            if (playheadSamples + playbackCrossfadeSeconds * rate <= length)
                startCrossfade ({ &track, playheadSamples }, rate);

            playheadSamples = start;
        }

        if (step == 1.0)
        {
            const auto sample = (size_t) playheadSamples;
            left[i] = sourceLeft[sample];
            right[i] = sourceRight[sample];
        }
        else
        {
            left[i] = sampleAt (sourceLeft, length, playheadSamples);
            right[i] = sampleAt (sourceRight, length, playheadSamples);
        }

        if (crossfade.isGliding())
        {
            float fadingLeft = 0.0f, fadingRight = 0.0f;

            if (outgoing.track != nullptr)
            {
                const int outgoingLength = outgoing.track->audio.getNumSamples();
                fadingLeft = sampleAt (outgoing.track->audio.getReadPointer (0), outgoingLength, outgoing.position);
                fadingRight = sampleAt (outgoing.track->audio.getReadPointer (1), outgoingLength, outgoing.position);
                outgoing.position += outgoing.track == &track ? step : outgoingStep;
            }

            const float weight = crossfade.next();
            left[i] = fadingLeft + weight * (left[i] - fadingLeft);
            right[i] = fadingRight + weight * (right[i] - fadingRight);
        }

        playheadSamples += step;

        // Without the loop a playhead between two samples (a seek to a point of the waveform, a
        // step other than 1) stops at the region's end rather than beyond it, where the next block
        // would take it for a seek past the end and start the song again. With the loop the wrap
        // takes it on from where it is, so the sound running on stays continuous.
        if (! loop && playheadSamples > end)
            playheadSamples = end;

        soundingNow = true;
    }

    sounding = soundingNow;
    heard = { &track, playheadSamples };

    // At the end the position is the song's own length, the time the views show as its length.
    positionSeconds.store (playheadSamples >= length ? track.songSeconds : playheadSamples / rate, std::memory_order_relaxed);
    lock.exit();
}
