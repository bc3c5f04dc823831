#include "reference/ReferencePlayer.h"

#include "reference/ReferenceLoading.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

namespace
{
    constexpr double fallbackRate = 48000.0;
    constexpr float noLoudness = -70.0f;
    constexpr juce::int64 stuckAfterMs = 3000; // a worker asks its stop request every few ms
} // namespace

struct ReferencePlayer::Liaison
{
    // Held by a worker while it prepares and inserts a track (it stops at the next block once
    // alive is cleared) and once by the destructor; never by anyone who could be stuck in a read.
    std::mutex playerMutex;
    ReferencePlayer* player = nullptr; // guarded by playerMutex; null once the player is gone
    std::atomic<bool> alive { true };  // the steps' stop request, read without a mutex

    // Short holds only: the message thread takes it in load. Loads and rate conversions run one
    // after another in the order asked for, each on a worker of its own that waits for its turn.
    std::mutex turnMutex;
    std::condition_variable turnChanged;
    juce::int64 nextTicket = 0;        // guarded by turnMutex
    juce::int64 turn = 0;              // guarded by turnMutex: the ticket that may load now
    Decode decode = referenceLoading::decodeFile; // guarded by turnMutex

    // When the loading worker last showed progress: it asks its stop request between blocks.
    std::atomic<juce::int64> lastProgressMs { 0 };
};

ReferencePlayer::ReferencePlayer() : liaison (std::make_shared<Liaison>())
{
    tracks.reserve ((size_t) maxTracks); // insertions never allocate under the lock
    liaison->player = this;
}

ReferencePlayer::~ReferencePlayer()
{
    // A worker that holds the mutex is between two blocks of a conversion or a measurement and
    // stops at the next one; a worker stuck in a read holds nothing and later finds no player.
    liaison->alive.store (false);
    liaison->turnChanged.notify_all(); // waiting workers end without loading

    const std::lock_guard<std::mutex> guard (liaison->playerMutex);
    liaison->player = nullptr;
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

void ReferencePlayer::loadSaved (const juce::File& file)
{
    queueJob (file, playerRate(), nullptr, true);
}

void ReferencePlayer::queueJob (const juce::File& file, double rate, TrackPointer held, bool quietWhenMissing)
{
    const bool conversion = held != nullptr;
    pendingLoads.fetch_add (1);
    const std::lock_guard<std::mutex> guard (liaison->turnMutex);

    try
    {
        std::thread (loadInTurn, liaison, liaison->nextTicket, file.getFullPathName(), rate, std::move (held), quietWhenMissing).detach();
        ++liaison->nextTicket;
    }
    catch (const std::exception&)
    {
        pendingLoads.fetch_sub (1);

        // No thread to be had: a load is refused like a file that cannot be read; a conversion
        // shows nothing and its track plays on at the ratio of the rates.
        if (! conversion)
            addError (referenceLoading::unreadableFileMessage (file));
    }
}

void ReferencePlayer::loadInTurn (std::shared_ptr<Liaison> shared, juce::int64 ticket, juce::String path, double rate,
                                  TrackPointer held, bool quietWhenMissing)
{
    Decode decode;

    {
        // A worker that has shown no progress for seconds is stuck in a read: the next one goes
        // past it, and the stuck one, should its read ever return, finishes its own song.
        std::unique_lock<std::mutex> lock (shared->turnMutex);

        while (shared->turn < ticket && shared->alive.load())
        {
            if (shared->turnChanged.wait_for (lock, std::chrono::milliseconds (250)) == std::cv_status::timeout
                && shared->turn == ticket - 1
                && juce::Time::currentTimeMillis() - shared->lastProgressMs.load() > stuckAfterMs)
                shared->turn = ticket;
        }

        if (! shared->alive.load())
            return;

        shared->turn = std::max (shared->turn, ticket);
        shared->lastProgressMs.store (juce::Time::currentTimeMillis());
        decode = shared->decode;
    }

    if (held != nullptr)
        runConversion (shared, decode, std::move (held), rate, true);
    else
        runLoad (shared, decode, juce::File (path), rate, true, quietWhenMissing);

    const std::lock_guard<std::mutex> guard (shared->turnMutex);

    if (shared->turn == ticket)
    {
        shared->turn = ticket + 1;
        shared->lastProgressMs.store (juce::Time::currentTimeMillis());
    }

    shared->turnChanged.notify_all();
}

void ReferencePlayer::setDecode (Decode decode)
{
    const std::lock_guard<std::mutex> guard (liaison->turnMutex);
    liaison->decode = std::move (decode);
}

ReferencePlayer::Decode ReferencePlayer::currentDecode() const
{
    const std::lock_guard<std::mutex> guard (liaison->turnMutex);
    return liaison->decode;
}

referenceLoading::StopRequest ReferencePlayer::stopRequestOf (const std::shared_ptr<Liaison>& shared)
{
    auto* raw = shared.get(); // lives as long as shared, which the worker holds
    return [raw] {
        raw->lastProgressMs.store (juce::Time::currentTimeMillis());
        return ! raw->alive.load();
    };
}

void ReferencePlayer::loadAndMeasure (const juce::File& file, double rate)
{
    runLoad (liaison, currentDecode(), file, rate, false);
}

void ReferencePlayer::runLoad (const std::shared_ptr<Liaison>& shared, const Decode& decode, const juce::File& file,
                               double rate, bool pending, bool quietWhenMissing)
{
    // The meter's filters decay into denormals after quiet passages; flushed they cost nothing.
    juce::ScopedNoDenormals noDenormals;

    const auto shouldStop = stopRequestOf (shared);

    referenceLoading::DecodedFile decoded;

    try
    {
        if (quietWhenMissing && ! file.existsAsFile())
            decoded.stopped = true; // passed over: nothing is shown, nothing changes
        else
            decoded = decode (file, shouldStop);
    }
    catch (const std::exception&)
    {
        decoded.error = referenceLoading::unreadableFileMessage (file);
    }

    const std::lock_guard<std::mutex> guard (shared->playerMutex);

    if (auto* player = shared->player)
    {
        player->finishLoad (decoded, file, rate, shouldStop);

        if (pending)
            player->pendingLoads.fetch_sub (1);
    }
}

void ReferencePlayer::runConversion (const std::shared_ptr<Liaison>& shared, const Decode& decode, TrackPointer held,
                                     double rate, bool pending)
{
    juce::ScopedNoDenormals noDenormals;
    const auto shouldStop = stopRequestOf (shared);

    // The file is read without holding anything of the player: the read may never return.
    referenceLoading::DecodedFile decoded;

    try
    {
        decoded = decode (held->file, shouldStop);
    }
    catch (const std::exception&)
    {
        decoded = {}; // unreadable: the held samples are converted
    }

    const std::lock_guard<std::mutex> guard (shared->playerMutex);

    if (auto* player = shared->player)
    {
        player->finishConversion (decoded, *held, rate, shouldStop);

        if (pending)
            player->pendingLoads.fetch_sub (1);
    }
}

void ReferencePlayer::finishLoad (referenceLoading::DecodedFile& decoded, const juce::File& file, double rate,
                                  const referenceLoading::StopRequest& shouldStop)
{
    if (! (rate > 0.0 && std::isfinite (rate)))
        rate = playerRate();

    try
    {
        if (decoded.stopped || shouldStop())
            return;

        if (! decoded.readable)
        {
            addError (decoded.error.isNotEmpty() ? decoded.error : referenceLoading::unreadableFileMessage (file));
            return;
        }

        const double songSeconds = decoded.audio.getNumSamples() / decoded.sampleRate;

        if (! prepareAndInsert (file, decoded.audio, decoded.sampleRate, songSeconds, rate, false, shouldStop))
        {
            if (! shouldStop())
                addError (referenceLoading::unreadableFileMessage (file));
            return;
        }

        // The song plays as far as it goes; the message line says that it is cut off.
        if (decoded.cutOff.isNotEmpty())
            addError (decoded.cutOff);
    }
    catch (const std::exception&)
    {
        // Out of memory while converting or measuring: refused like an unreadable file.
        addError (referenceLoading::unreadableFileMessage (file));
        return;
    }

    publish();
}

bool ReferencePlayer::prepareAndInsert (const juce::File& file, juce::AudioBuffer<float>& source, double sourceRate, double songSeconds,
                                        double rate, bool replaceOnly, const std::function<bool()>& shouldStop)
{
    for (;;)
    {
        auto track = std::make_shared<Track>();
        track->name = file.getFileNameWithoutExtension();
        track->file = file;
        track->sampleRate = rate;
        track->songSeconds = songSeconds;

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
        // Converted samples are floor((count − 1) / ratio): the song's own length, not theirs.
        info.durationSeconds = track->songSeconds;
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
    return errors.joinIntoString ("\n");
}

void ReferencePlayer::addError (const juce::String& text)
{
    const juce::ScopedLock scopedLock (errorLock);
    errors.addIfNotAlreadyThere (text);
}

void ReferencePlayer::clearErrors()
{
    const juce::ScopedLock scopedLock (errorLock);
    errors.clear();
}

void ReferencePlayer::publish()
{
    {
        const juce::SpinLock::ScopedLockType scopedLock (lock);
        const int index = active.load();
        activeLufs.store (index >= 0 && index < (int) tracks.size() ? tracks[(size_t) index]->lufs : noLoudness);
    }

    juce::MessageManager::callAsync ([this, weakLiaison = std::weak_ptr<Liaison> (liaison)] {
        if (auto shared = weakLiaison.lock(); shared != nullptr && shared->alive.load() && onChange)
            onChange();
    });
}
