#include "assistant/ReferencePlayer.h"

#include "assistant/ReferenceLoading.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <utility>

namespace
{
    constexpr double fallbackRate = 48000.0;
    constexpr int destructorWaitMs = 15000;
    constexpr float noLoudness = -70.0f;
} // namespace

// One queued load, or the conversion of a held track to a new player rate. The player outlives
// every job that has started: its destructor waits for running jobs (which stop between blocks
// once asked) and drops queued ones unrun.
class ReferencePlayer::LoadJob : public juce::ThreadPoolJob
{
public:
    LoadJob (ReferencePlayer& owner, const juce::String& fullPath, double rateToLoad, TrackPointer heldTrack)
        : juce::ThreadPoolJob ("Referenz laden"), player (owner), path (fullPath), rate (rateToLoad), held (std::move (heldTrack)), alive (owner.alive)
    {
    }

    JobStatus runJob() override
    {
        if (auto flag = alive.lock(); flag != nullptr && flag->load())
        {
            if (held != nullptr)
                player.convertForRate (std::move (held), rate);
            else
                player.loadAndMeasure (juce::File (path), rate);
        }

        player.pendingLoads.fetch_sub (1);
        return jobHasFinished;
    }

private:
    ReferencePlayer& player;
    juce::String path;
    double rate;
    TrackPointer held;
    std::weak_ptr<std::atomic<bool>> alive;
};

ReferencePlayer::ReferencePlayer()
{
    tracks.reserve ((size_t) maxTracks); // insertions never allocate under the lock
}

ReferencePlayer::~ReferencePlayer()
{
    alive->store (false);

    // A load job checks its stop request between blocks, so it ends soon after being asked; should
    // it still run after the usual wait, the player keeps waiting rather than letting the pool kill
    // the thread (which could leave a file or the heap in a broken state).
    if (! pool.removeAllJobs (true, destructorWaitMs))
        pool.removeAllJobs (true, -1);
}

double ReferencePlayer::playerRate() const noexcept
{
    const auto rate = sampleRate.load();
    return rate > 0.0 ? rate : fallbackRate;
}

//==============================================================================
void ReferencePlayer::load (const juce::File& file)
{
    queueJob (file, playerRate(), nullptr);
}

void ReferencePlayer::queueJob (const juce::File& file, double rate, TrackPointer held)
{
    pendingLoads.fetch_add (1);
    pool.addJob (new LoadJob (*this, file.getFullPathName(), rate, std::move (held)), true);
}

std::function<bool()> ReferencePlayer::stopRequestOfThisJob() const
{
    auto* job = juce::ThreadPoolJob::getCurrentThreadPoolJob();
    return [this, job] { return (job != nullptr && job->shouldExit()) || ! alive->load(); };
}

void ReferencePlayer::loadAndMeasure (const juce::File& file, double rate)
{
    // The meter's filters decay into denormals after quiet passages; flushed they cost nothing.
    juce::ScopedNoDenormals noDenormals;

    if (! (rate > 0.0 && std::isfinite (rate)))
        rate = playerRate();

    const auto shouldStop = stopRequestOfThisJob();

    try
    {
        auto decoded = referenceLoading::decodeFile (file, shouldStop);

        if (decoded.stopped || shouldStop())
            return;

        if (! decoded.readable)
        {
            setError (referenceLoading::unreadableFileMessage (file));
            return;
        }

        if (! prepareAndInsert (file, decoded.audio, decoded.sampleRate, rate, false, shouldStop))
        {
            if (! shouldStop())
                setError (referenceLoading::unreadableFileMessage (file));
            return;
        }
    }
    catch (const std::exception&)
    {
        // Out of memory while converting or measuring: refused like an unreadable file.
        setError (referenceLoading::unreadableFileMessage (file));
        return;
    }

    setError ({});
    publish();
}

bool ReferencePlayer::prepareAndInsert (const juce::File& file, juce::AudioBuffer<float>& source, double sourceRate, double rate,
                                        bool replaceOnly, const std::function<bool()>& shouldStop)
{
    for (;;)
    {
        auto track = std::make_shared<Track>();
        track->name = file.getFileNameWithoutExtension();
        track->file = file;
        track->sampleRate = rate;

        const bool sameRate = std::abs (sourceRate - rate) < rateTolerance;

        if (sameRate)
            track->audio = std::move (source);
        else if (! referenceLoading::resample (source, sourceRate, rate, track->audio, shouldStop))
            return false;

        referenceLoading::Loudness loudness;

        if (! referenceLoading::measure (track->audio, rate, loudness, shouldStop))
            return false;

        track->lufs = loudness.lufs;
        track->truePeak = loudness.truePeak;
        track->lra = loudness.lra;
        track->overview = referenceLoading::buildOverview (track->audio);

        if (shouldStop())
            return false;

        switch (insert (track, replaceOnly))
        {
            case Insertion::done:    return true;
            case Insertion::dropped: return false;
            case Insertion::rateMoved: break;
        }

        // The player's rate changed while this song was being prepared: a track inserted now
        // would play at the wrong speed for good, so it is prepared again for the new rate.
        if (sameRate)
            source = std::move (track->audio);

        rate = playerRate();
    }
}

ReferencePlayer::Insertion ReferencePlayer::insert (TrackPointer track, bool replaceOnly)
{
    DroppedTracks dropped; // released after the lock is let go

    {
        const juce::SpinLock::ScopedLockType scopedLock (lock);

        if (std::abs (track->sampleRate - playerRate()) > rateTolerance)
            return Insertion::rateMoved;

        size_t droppedCount = 0;

        for (size_t i = 0; i < tracks.size(); ++i)
        {
            if (tracks[i]->file != track->file)
                continue;

            // The playhead keeps its place in seconds when the active song comes back at another rate.
            if ((int) i == active.load())
                playheadSamples *= track->sampleRate / tracks[i]->sampleRate;

            retargetVoices (tracks[i].get(), track.get());
            dropped[droppedCount++] = std::exchange (tracks[i], track);
        }

        if (droppedCount == 0)
        {
            if (replaceOnly)
                return Insertion::dropped;

            if (tracks.size() >= (size_t) maxTracks)
            {
                forgetVoicesOf (tracks.front().get());
                dropped[droppedCount++] = std::move (tracks.front());
                tracks.erase (tracks.begin());
            }

            tracks.push_back (std::move (track));
            active.store ((int) tracks.size() - 1);
            playheadSamples = 0.0;
        }

        trackCount.store ((int) tracks.size());
        listChanges.fetch_add (1);
    }

    return Insertion::done;
}

void ReferencePlayer::remove (int index)
{
    TrackPointer dropped; // released after the lock is let go

    {
        const juce::SpinLock::ScopedLockType scopedLock (lock);

        if (! removeLocked (index, dropped))
            return;
    }

    publish();
}

void ReferencePlayer::removeFile (const juce::File& file)
{
    TrackPointer dropped; // released after the lock is let go

    {
        const juce::SpinLock::ScopedLockType scopedLock (lock);

        if (! removeLocked (indexOfLocked (file), dropped))
            return;
    }

    publish();
}

bool ReferencePlayer::removeLocked (int index, TrackPointer& dropped)
{
    if (index < 0 || index >= (int) tracks.size())
        return false;

    forgetVoicesOf (tracks[(size_t) index].get());
    dropped = std::move (tracks[(size_t) index]);
    tracks.erase (tracks.begin() + index);

    const int count = (int) tracks.size();
    const int previous = active.load();
    const int closest = count == 0 ? -1 : std::min (count - 1, index);

    if (previous >= count || index == previous)
        active.store (closest);
    else if (index < previous)
        active.store (previous - 1);

    playheadSamples = 0.0;
    trackCount.store (count);
    listChanges.fetch_add (1);
    return true;
}

void ReferencePlayer::setActive (int index)
{
    {
        const juce::SpinLock::ScopedLockType scopedLock (lock);

        if (! setActiveLocked (index))
            return;
    }

    publish();
}

void ReferencePlayer::setActiveFile (const juce::File& file)
{
    {
        const juce::SpinLock::ScopedLockType scopedLock (lock);

        if (! setActiveLocked (indexOfLocked (file)))
            return;
    }

    publish();
}

bool ReferencePlayer::setActiveLocked (int index)
{
    if (index < 0 || index >= (int) tracks.size() || index == active.load())
        return false;

    active.store (index);
    loopStart.store (0.0);
    loopEnd.store (0.0);
    listChanges.fetch_add (1);
    return true;
}

int ReferencePlayer::indexOfLocked (const juce::File& file) const noexcept
{
    for (size_t i = 0; i < tracks.size(); ++i)
        if (tracks[i]->file == file)
            return (int) i;

    return -1;
}

//==============================================================================
std::array<ReferencePlayer::TrackPointer, ReferencePlayer::maxTracks> ReferencePlayer::copyTracks() const
{
    std::array<TrackPointer, maxTracks> copy;
    const juce::SpinLock::ScopedLockType scopedLock (lock);

    for (size_t i = 0; i < tracks.size(); ++i)
        copy[i] = tracks[i];

    return copy;
}

std::vector<ReferencePlayer::TrackInfo> ReferencePlayer::snapshot() const
{
    // Pointers are copied under the lock; the copies of names and overviews are made after it.
    std::vector<TrackInfo> infos;

    for (auto& track : copyTracks())
    {
        if (track == nullptr)
            continue;

        TrackInfo info;
        info.name = track->name;
        info.path = track->file.getFullPathName();
        info.lufs = track->lufs;
        info.truePeak = track->truePeak;
        info.lra = track->lra;
        info.durationSeconds = track->audio.getNumSamples() / track->sampleRate;
        info.overview = track->overview;
        infos.push_back (std::move (info));
    }

    return infos;
}

juce::StringArray ReferencePlayer::paths() const
{
    juce::StringArray result;

    for (auto& track : copyTracks())
        if (track != nullptr)
            result.add (track->file.getFullPathName());

    return result;
}

int ReferencePlayer::numTracks() const
{
    return trackCount.load();
}

juce::String ReferencePlayer::lastError() const
{
    const juce::ScopedLock scopedLock (errorLock);
    return lastErrorText;
}

void ReferencePlayer::setError (const juce::String& text)
{
    const juce::ScopedLock scopedLock (errorLock);
    lastErrorText = text;
}

void ReferencePlayer::publish()
{
    {
        const juce::SpinLock::ScopedLockType scopedLock (lock);
        const int index = active.load();
        activeLufs.store (index >= 0 && index < (int) tracks.size() ? tracks[(size_t) index]->lufs : noLoudness);
    }

    juce::MessageManager::callAsync ([this, weakAlive = std::weak_ptr<std::atomic<bool>> (alive)] {
        if (auto flag = weakAlive.lock(); flag != nullptr && flag->load() && onChange)
            onChange();
    });
}
