#include "assistant/ReferencePlayer.h"

#include <cmath>

// Playback on the audio thread: one try of the spin lock, then per sample only an index, a copy
// and a comparison. The track's own rate converts every time in seconds.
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
        lock.exit();
        silence();
        return;
    }

    const auto& track = *tracks[(size_t) index];
    const double rate = track.sampleRate;
    const auto length = (double) track.audio.getNumSamples();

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

    if (! (playheadSamples >= 0.0 && playheadSamples <= length))
        playheadSamples = start;

    const float* sourceLeft = track.audio.getReadPointer (0);
    const float* sourceRight = track.audio.getReadPointer (1);

    for (int i = 0; i < n; ++i)
    {
        if (! playing || (playheadSamples >= end && ! loop))
        {
            left[i] = 0.0f;
            right[i] = 0.0f;
            continue;
        }

        if (playheadSamples >= end)
            playheadSamples = start;

        const auto sample = (size_t) playheadSamples;
        left[i] = sourceLeft[sample];
        right[i] = sourceRight[sample];
        playheadSamples += 1.0;
    }

    positionSeconds.store (playheadSamples / rate, std::memory_order_relaxed);
    lock.exit();
}
