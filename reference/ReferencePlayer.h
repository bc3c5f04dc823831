#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include "dsp/CosineGlide.h"
#include "reference/ReferenceLoading.h"
#include "reference/TransportSnapshot.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

// Up to four reference songs that the user compares with the master. Songs load one after another
// on a worker thread (decode, bring to the player rate, measure, overview) and the worker inserts
// the finished track under the spin lock; the audio thread plays the active track and only ever
// tries that lock. The spin lock is held for pointer moves only: a track's memory is always
// released after the lock is let go, never under it.
class ReferencePlayer
{
public:
    /** A loaded song; never changed once published, shared by the list, snapshots and renders. */
    struct Track
    {
        juce::String name;                // file name without its extension
        juce::File file;
        juce::AudioBuffer<float> audio;   // exactly 2 channels at sampleRate
        double sampleRate = 48000.0;      // the player rate the audio was prepared for
        double songSeconds = 0.0;         // the song's own length: its frames at the file's rate
        juce::int64 requestOrder = 0;     // when the song was asked for: later requests count higher
        float lufs = -70.0f;              // integrated loudness
        float truePeak = -120.0f;         // dBTP
        float lra = 0.0f;                 // loudness range, LU
        std::vector<float> overview;      // 1200 peaks for the waveform display
    };

    /** A copy of one track for the user interface and the AI bridge. */
    struct TrackInfo
    {
        juce::String name;
        juce::String path;
        float lufs = -70.0f;
        float truePeak = -120.0f;
        float lra = 0.0f;
        double durationSeconds = 0.0;     // the song's own length, whatever rate it plays at
        std::vector<float> overview;
    };

    static constexpr int maxTracks = 4;

    ReferencePlayer();
    ~ReferencePlayer();

    //==============================================================================
    // Message thread (load and setSampleRate also from the host's state and prepare calls).

    /** Queues the file for loading on the worker thread; the track appears (and becomes active)
        when the worker inserts it. Songs load in the order asked for; a worker stuck in a read
        is left behind after a few seconds and the next load goes on. A file that fails adds its
        message to lastError.

        A song the user sees always wins over one still loading: a song that lands after songs
        asked for later than itself (its read was stuck) takes a free place, or, with all four
        places taken, is dropped with its name in lastError. Otherwise a fifth song pushes out
        the oldest. */
    void load (const juce::File& file);
    /** load for songs of a saved project, or chosen or dropped by the user, in their order: only
        the last four are read (the player keeps no more, so earlier ones would only be decoded to
        be pushed out). One that is not there (an unplugged drive, a moved folder, a folder) is
        passed over without a message. Whether it is there is asked on the worker, never by the
        caller: on a share that stopped answering that question blocks. */
    void loadLatest (const juce::Array<juce::File>& files);
    /** Forgets the messages of earlier loads: the user chose files again. */
    void clearErrors();
    /** The worker's body on the calling thread: decode, resample to rate, measure, overview,
        insert. Any thread but the audio thread. */
    void loadAndMeasure (const juce::File& file, double rate);
    /** Removes the track at index; an index out of range changes nothing. */
    void remove (int index);
    /** Makes the track at index active and clears the loop region; the playhead stays. Counts as
        the user's choice (see choices) whenever the index names a track, also the active one. */
    void setActive (int index);
    /** remove and setActive for the track of that file, looked up under the lock: a view that drew
        the list a moment ago acts on the song it showed even when a load has moved the list since.
        A file that is no longer in the list changes nothing. */
    void removeFile (const juce::File& file);
    void setActiveFile (const juce::File& file);
    /** Sets the loop region in seconds (0 and 0: none) as the user's choice (see choices). */
    void setLoop (double start, double end);
    /** Tells the player its rate; tracks prepared for another rate are loaded again, or converted
        from the samples they hold when their file cannot be read any more. Rates ≤ 0 and changes
        below 0.5 Hz are ignored. */
    void setSampleRate (double rate);

    std::vector<TrackInfo> snapshot() const;
    juce::StringArray paths() const;
    /** Read without the lock: views may ask on every tick without ever keeping the audio thread out. */
    int numTracks() const;
    /** The message of each file that failed, or that plays cut off, since the errors were last
        cleared, one a line. */
    juce::String lastError() const;

    //==============================================================================
    // Audio thread.

    /** Writes n samples of the active track into both buffers (overwriting). Never waits: when the
        lock is taken, the block is silent and nothing moves. follow: play only while the host plays;
        lockToHost: take the position from the host's time; loop: repeat the play region. Every jump
        while sounding (another song, a seek, the wrap of the loop, the host moving) is crossfaded
        over 20 ms. No allocation. */
    void render (float* left, float* right, int n, const TransportSnapshot& transport, bool follow, bool lockToHost, bool loop) noexcept;

    //==============================================================================
    /** Called on the message thread after every publish (the overlays poll instead). */
    std::function<void()> onChange;

    std::atomic<int> active { -1 };
    std::atomic<int> pendingLoads { 0 };
    std::atomic<double> positionSeconds { 0.0 };
    std::atomic<double> seekSeconds { -1.0 };
    std::atomic<double> loopStart { 0.0 };
    std::atomic<double> loopEnd { 0.0 };
    std::atomic<float> activeLufs { -70.0f };
    /** Counts every change of the list or of its active track. A view that polls takes a new
        snapshot only when it moved, so an idle view never touches the lock the audio thread tries. */
    std::atomic<juce::uint32> listChanges { 0 };
    /** Counts the user's choices of a song or a loop (setActive, setActiveFile, setLoop). A song
        asked for before the latest choice lands without taking the selection (its read was stuck
        while the user chose), and a restored selection that waits for its songs gives way to a
        choice made after the restore. */
    std::atomic<juce::uint32> choices { 0 };

private:
    friend struct ReferencePlayerTestAccess;

    using TrackPointer = std::shared_ptr<Track>;
    /** Tracks taken out of the list under the lock, released once it is let go. */
    using DroppedTracks = std::array<TrackPointer, maxTracks>;

    /** What load workers share with the player. A worker may be stuck in a read that nothing can
        interrupt (a network share that stopped answering): it owns what it touches and this
        record, and reaches the player only through it, under its mutex, while the player lives.
        The player never waits for a worker to end and never ends one. */
    struct Liaison;

    /** A load or a conversion waiting in the queue. */
    struct Job;

    using Decode = std::function<referenceLoading::DecodedFile (const juce::File&, const referenceLoading::StopRequest&)>;

    /** A worker thread: runs the queued jobs one after another until the queue is empty. While
        another worker runs a job it waits beside it, and takes the queue over should that job
        show no progress for a few seconds (stuck in a read); the stuck worker ends once its read
        returns and its own job is done. */
    static void serveQueue (std::shared_ptr<Liaison> liaison);
    /** Starts one more worker; false when no thread is to be had. Call under the queue mutex. */
    static bool startWorker (const std::shared_ptr<Liaison>& liaison);
    /** The stop request of a worker's steps; each call counts as progress of the running worker. */
    static referenceLoading::StopRequest stopRequestOf (const std::shared_ptr<Liaison>& liaison);
    /** One load: decodes without holding anything of the player, then, under the liaison's
        player mutex and only while the player lives, prepares and inserts the track. quietWhenMissing:
        a file that is not there ends the load without a message. */
    static void runLoad (const std::shared_ptr<Liaison>& liaison, const Decode& decode, const juce::File& file,
                         double rate, juce::int64 requestOrder, bool pending, bool quietWhenMissing = false);
    /** Replaces the decoding step of later loads and conversions (tests: a read that blocks). */
    void setDecode (Decode decode);
    Decode currentDecode() const;

    /** Resample, measure, overview and insert of a decoded file; call under the liaison's player mutex. */
    void finishLoad (referenceLoading::DecodedFile& decoded, const juce::File& file, double rate, juce::int64 requestOrder,
                     const std::function<bool()>& shouldStop);

    static constexpr double rateTolerance = 0.5; // Hz

    /** done: inserted; rateMoved: the player's rate changed meanwhile; dropped: nothing to replace;
        late: no free place for a song that lands after later ones; failed: stopped, or the
        conversion or the measurement failed. */
    enum class Insertion { done, rateMoved, dropped, late, failed };

    double playerRate() const noexcept;
    /** Queues a load of the file at rate; with held, the conversion of that track to rate
        instead. It runs in turn with the jobs asked for before it. */
    void queueJob (const juce::File& file, double rate, TrackPointer held, bool quietWhenMissing = false);
    /** The next request number (any thread). */
    juce::int64 takeRequestOrder();
    /** Brings source (at sourceRate; moved from when no conversion is needed) to rate, measures it
        and inserts it, again for a newer player rate when that changed meanwhile. songSeconds is
        the song's own length, which the track keeps. replaceOnly: only a track of the same file is
        replaced. Never returns rateMoved. */
    Insertion prepareAndInsert (const juce::File& file, juce::AudioBuffer<float>& source, double sourceRate, double songSeconds,
                                double rate, juce::int64 requestOrder, bool replaceOnly, const std::function<bool()>& shouldStop);
    /** One conversion: reads the file without holding anything of the player, then, under the
        liaison's player mutex and only while the player lives, converts and replaces the track. */
    static void runConversion (const std::shared_ptr<Liaison>& liaison, const Decode& decode, TrackPointer held,
                               double rate, bool pending);
    /** The held samples stand in for a file that is unreadable or decodes shorter than the track;
        call under the liaison's player mutex. Never shows an error. */
    void finishConversion (referenceLoading::DecodedFile& decoded, const Track& held, double rate,
                           const referenceLoading::StopRequest& shouldStop);
    /** Whether the file gives fewer samples, counted at the held track's rate, than the track holds. */
    static bool decodesShorter (const referenceLoading::DecodedFile& decoded, const Track& held);
    /** Inserts the track under the lock: in place of a track of the same file, else (unless
        replaceOnly) appended as the active track, in a free place or in place of the oldest, but
        never in place of a song asked for later (late). Refused when the player's rate moved away
        from the track's. */
    Insertion insert (TrackPointer track, bool replaceOnly);
    void publish();
    /** Index of the file's track; −1 when absent. Call with the lock held. */
    int indexOfLocked (const juce::File& file) const noexcept;
    /** The bodies of remove and setActive; call with the lock held. They return whether anything changed. */
    bool removeLocked (int index, TrackPointer& dropped);
    bool setActiveLocked (int index);
    /** Records a choice of the user: counted, and the request order it came after. */
    void noteChoice();
    void addError (const juce::String& text);
    std::array<TrackPointer, maxTracks> copyTracks() const;

    //==============================================================================
    // Playback voices (ReferencePlayback.cpp), guarded by lock. A voice reads a track by a plain
    // pointer; whoever takes a track out of the list does so under the lock and tells the voices.

    struct Voice
    {
        const Track* track = nullptr; // null: the song has gone (reads as silence)
        double position = 0.0;        // in samples of track
    };

    /** The voices move to the track that replaces one in place, at the same time in seconds. */
    void retargetVoices (const Track* from, const Track* to) noexcept;
    /** The voices forget a track that leaves the list. */
    void forgetVoicesOf (const Track* track) noexcept;
    /** The sound of from fades out over 20 ms (at rate) while the playhead's fades in. */
    void startCrossfade (const Voice& from, double rate) noexcept;
    /** Track samples per output sample: 1, or the ratio of the rates while a track waits for its conversion. */
    double stepOf (const Track* track) const noexcept;

    mutable juce::SpinLock lock;       // guards tracks, playheadSamples and the voices
    std::vector<TrackPointer> tracks;  // oldest first, capacity reserved for maxTracks
    std::atomic<int> trackCount { 0 }; // tracks.size(), written under the lock
    double playheadSamples = 0.0;
    Voice heard;                       // where the last block's sound left off
    bool sounding = false;             // the last block ended with the track playing
    Voice outgoing;                    // the sound fading out during a crossfade
    CosineGlide crossfade;             // weight of the incoming sound, 0 → 1
    std::atomic<double> sampleRate { 0.0 }; // 0 = not yet known
    std::atomic<juce::int64> lastChoiceOrder { -1 }; // the request order the latest choice came after
    juce::StringArray errors;
    juce::CriticalSection errorLock;   // guards errors
    std::shared_ptr<Liaison> liaison;

    JUCE_DECLARE_NON_COPYABLE (ReferencePlayer)
};
