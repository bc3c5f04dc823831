#include "reference/ReferencePlayer.h"

#include "reference/ReferenceLoading.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace
{
    constexpr double fallbackRate = 48000.0;
    constexpr float noLoudness = -70.0f;
    constexpr juce::int64 stuckAfterMs = 3000; // a worker asks its stop request every few ms
    constexpr auto stuckCheckInterval = std::chrono::milliseconds (250);
} // namespace

struct ReferencePlayer::Job
{
    juce::int64 requestOrder = 0;
    juce::String path;
    double rate = 0.0;
    TrackPointer held;             // the track to convert to rate; null for a load
    bool quietWhenMissing = false;
};

struct ReferencePlayer::Liaison
{
    // Held by a worker while it prepares and inserts a track (it stops at the next block once
    // alive is cleared) and once by the destructor; never by anyone who could be stuck in a read.
    std::mutex playerMutex;
    ReferencePlayer* player = nullptr; // guarded by playerMutex; null once the player is gone
    std::atomic<bool> alive { true };  // the steps' stop request, read without a mutex

    // Short holds only: the message thread takes it in load. Loads and rate conversions run one
    // after another in the order asked for. One worker thread runs them; while jobs wait, one more
    // waits beside it to take over from a job stuck in a read. Whatever the number of songs asked
    // for, that makes two threads, and one more for each read that is stuck.
    std::mutex queueMutex;
    std::condition_variable queueChanged;
    std::deque<Job> queue;                       // guarded by queueMutex
    juce::int64 nextRequestOrder = 0;            // guarded by queueMutex
    int idleWorkers = 0;                         // guarded by queueMutex: workers not running a job
    std::optional<juce::int64> running;          // guarded by queueMutex: the job being run, by its order
    Decode decode = referenceLoading::decodeFile; // guarded by queueMutex

    // When the running job last showed progress: it asks its stop request between blocks.
    std::atomic<juce::int64> lastProgressMs { 0 };

    bool runningJobIsStuck() const
    {
        return running.has_value() && juce::Time::currentTimeMillis() - lastProgressMs.load() > stuckAfterMs;
    }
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
    liaison->queueChanged.notify_all(); // waiting workers end without loading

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

void ReferencePlayer::loadLatest (const juce::Array<juce::File>& files)
{
    for (int i = std::max (0, files.size() - maxTracks); i < files.size(); ++i)
        queueJob (files.getReference (i), playerRate(), nullptr, true);
}

juce::int64 ReferencePlayer::takeRequestOrder()
{
    const std::lock_guard<std::mutex> guard (liaison->queueMutex);
    return liaison->nextRequestOrder++;
}

void ReferencePlayer::queueJob (const juce::File& file, double rate, TrackPointer held, bool quietWhenMissing)
{
    const bool conversion = held != nullptr;
    pendingLoads.fetch_add (1);

    {
        const std::lock_guard<std::mutex> guard (liaison->queueMutex);
        liaison->queue.push_back ({ liaison->nextRequestOrder++, file.getFullPathName(), rate, std::move (held), quietWhenMissing });
        liaison->queueChanged.notify_all();

        // A worker waiting (beside a running job or about to start) takes this one up; a worker
        // running a job takes it up after its own, should no thread be had.
        if (liaison->idleWorkers > 0 || startWorker (liaison) || liaison->running.has_value())
            return;

        liaison->queue.pop_back();
    }

    pendingLoads.fetch_sub (1);

    // No thread to be had: a load is refused like a file that cannot be read; a conversion
    // shows nothing and its track plays on at the ratio of the rates.
    if (! conversion)
        addError (referenceLoading::unreadableFileMessage (file));
}

bool ReferencePlayer::startWorker (const std::shared_ptr<Liaison>& shared)
{
    try
    {
        ++shared->idleWorkers;
        std::thread (serveQueue, shared).detach();
        return true;
    }
    catch (const std::exception&)
    {
        --shared->idleWorkers;
        return false;
    }
}

void ReferencePlayer::serveQueue (std::shared_ptr<Liaison> shared)
{
    std::unique_lock<std::mutex> lock (shared->queueMutex);

    for (;;)
    {
        // Beside a running job, wait for it to end, or to show no progress for seconds: then it
        // is stuck in a read, and this worker goes past it. The stuck one, should its read ever
        // return, finishes its own song and ends.
        while (shared->alive.load() && ! shared->queue.empty() && shared->running.has_value() && ! shared->runningJobIsStuck())
            shared->queueChanged.wait_for (lock, stuckCheckInterval);

        if (! shared->alive.load() || shared->queue.empty())
        {
            --shared->idleWorkers;
            return;
        }

        auto job = std::move (shared->queue.front());
        shared->queue.pop_front();
        --shared->idleWorkers;
        shared->running = job.requestOrder;
        shared->lastProgressMs.store (juce::Time::currentTimeMillis());
        const auto decode = shared->decode;

        // Jobs wait behind this one: a worker waits beside it, to go past it should it get stuck.
        if (! shared->queue.empty() && shared->idleWorkers == 0)
            startWorker (shared);

        lock.unlock();

        if (job.held != nullptr)
            runConversion (shared, decode, std::move (job.held), job.rate, true);
        else
            runLoad (shared, decode, juce::File (job.path), job.rate, job.requestOrder, true, job.quietWhenMissing);

        lock.lock();

        // Left behind while stuck: another worker serves the queue now.
        if (shared->running != job.requestOrder)
            return;

        shared->running.reset();
        ++shared->idleWorkers;
        shared->queueChanged.notify_all();
    }
}

void ReferencePlayer::setDecode (Decode decode)
{
    const std::lock_guard<std::mutex> guard (liaison->queueMutex);
    liaison->decode = std::move (decode);
}

ReferencePlayer::Decode ReferencePlayer::currentDecode() const
{
    const std::lock_guard<std::mutex> guard (liaison->queueMutex);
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
    runLoad (liaison, currentDecode(), file, rate, takeRequestOrder(), false);
}

void ReferencePlayer::runLoad (const std::shared_ptr<Liaison>& shared, const Decode& decode, const juce::File& file,
                               double rate, juce::int64 requestOrder, bool pending, bool quietWhenMissing)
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
        player->finishLoad (decoded, file, rate, requestOrder, shouldStop);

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
                                  juce::int64 requestOrder, const referenceLoading::StopRequest& shouldStop)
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

        switch (prepareAndInsert (file, decoded.audio, decoded.sampleRate, songSeconds, rate, requestOrder, false, shouldStop))
        {
            case Insertion::done:
                break;

            case Insertion::late:
                addError (referenceLoading::lateSongMessage (file));
                return;

            case Insertion::rateMoved:
            case Insertion::dropped:
            case Insertion::failed:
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

ReferencePlayer::Insertion ReferencePlayer::prepareAndInsert (const juce::File& file, juce::AudioBuffer<float>& source, double sourceRate,
                                                              double songSeconds, double rate, juce::int64 requestOrder, bool replaceOnly,
                                                              const std::function<bool()>& shouldStop)
{
    for (;;)
    {
        auto track = std::make_shared<Track>();
        track->name = file.getFileNameWithoutExtension();
        track->file = file;
        track->sampleRate = rate;
        track->songSeconds = songSeconds;
        track->requestOrder = requestOrder;

        const bool sameRate = std::abs (sourceRate - rate) < rateTolerance;

        if (sameRate)
            track->audio = std::move (source);
        else if (! referenceLoading::resample (source, sourceRate, rate, track->audio, shouldStop))
            return Insertion::failed;

        referenceLoading::Loudness loudness;

        if (! referenceLoading::measure (track->audio, rate, loudness, shouldStop))
            return Insertion::failed;

        track->lufs = loudness.lufs;
        track->truePeak = loudness.truePeak;
        track->lra = loudness.lra;
        track->overview = referenceLoading::buildOverview (track->audio);

        if (shouldStop())
            return Insertion::failed;

        if (const auto insertion = insert (track, replaceOnly); insertion != Insertion::rateMoved)
            return insertion;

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

            // In its place the song counts as asked for when it was asked for last.
            track->requestOrder = std::max (track->requestOrder, tracks[i]->requestOrder);
            retargetVoices (tracks[i].get(), track.get());
            dropped[droppedCount++] = std::exchange (tracks[i], track);
        }

        if (droppedCount == 0)
        {
            if (replaceOnly)
                return Insertion::dropped;

            // A song asked for before the user's latest choice of song or loop leaves that choice
            // alone, unless nothing is selected.
            bool takesSelection = track->requestOrder > lastChoiceOrder.load() || active.load() < 0;

            if (tracks.size() >= (size_t) maxTracks)
            {
                // A song asked for later than this one is already shown: this one landed late (its
                // read was stuck) and never pushes out a song the user sees.
                if (std::any_of (tracks.begin(), tracks.end(),
                                 [&track] (const TrackPointer& shown) { return shown->requestOrder > track->requestOrder; }))
                    return Insertion::late;

                forgetVoicesOf (tracks.front().get());
                dropped[droppedCount++] = std::move (tracks.front());
                tracks.erase (tracks.begin());

                // The chosen song moves one place up; when it was the one pushed out, the new one takes over.
                if (active.load() == 0)
                    takesSelection = true;
                else if (! takesSelection)
                    active.store (active.load() - 1);
            }

            tracks.push_back (std::move (track));

            if (takesSelection)
            {
                active.store ((int) tracks.size() - 1);
                playheadSamples = 0.0;
            }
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
    if (juce::isPositiveAndBelow (index, numTracks()))
        noteChoice();

    {
        const juce::SpinLock::ScopedLockType scopedLock (lock);

        if (! setActiveLocked (index))
            return;
    }

    publish();
}

void ReferencePlayer::setActiveFile (const juce::File& file)
{
    bool changed = false;

    {
        const juce::SpinLock::ScopedLockType scopedLock (lock);

        const int index = indexOfLocked (file);

        if (index < 0)
            return;

        changed = setActiveLocked (index);
    }

    noteChoice();

    if (changed)
        publish();
}

void ReferencePlayer::setLoop (double start, double end)
{
    noteChoice();
    loopStart.store (start);
    loopEnd.store (end);
}

void ReferencePlayer::noteChoice()
{
    // Songs asked for so far carry lower orders than the next request will.
    lastChoiceOrder.store (takeRequestOrder());
    choices.fetch_add (1);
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
