#include "assistant/TargetCurveBuilder.h"

#include "assistant/SongAnalysis.h"
#include "assistant/TargetCurveStore.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <thread>

namespace targets
{
    juce::String BuilderTexts::skip (const juce::File& file, const juce::String& reason)
    {
        return file.getFileName() + " (" + reason + ")";
    }

    juce::String BuilderTexts::skipList (const juce::StringArray& skipped)
    {
        juce::StringArray named;

        for (int i = 0; i < juce::jmin (namedSkips, skipped.size()); ++i)
            named.add (skipped[i]);

        const int more = skipped.size() - named.size();

        if (more > 0)
            return named.joinIntoString (", ") + " und " + juce::String (more) + " weitere";

        if (named.size() > 1)
            return named.joinIntoString (", ", 0, named.size() - 1) + " und " + named[named.size() - 1];

        return named.joinIntoString (", ");
    }

    juce::String BuilderTexts::leftOut (int count)
    {
        if (count <= 0)
            return {};

        return " " + juce::String (count) + juce::String::fromUTF8 (" Songs des Ordners nicht verwendet: höchstens ")
             + juce::String (maxSongsPerFolder) + ", die ersten nach Namen.";
    }

    juce::String BuilderTexts::nothingUsable (const juce::StringArray& skipped, int leftOutCount)
    {
        auto text = nothingUsable();

        if (! skipped.isEmpty())
            text << juce::String::fromUTF8 (" Übersprungen: ") << skipList (skipped) << ".";

        return text + leftOut (leftOutCount);
    }

    juce::String BuilderTexts::learned (const juce::String& name, int songs, const juce::StringArray& skipped, bool saved,
                                        const juce::StringArray& cutOff, int leftOutCount)
    {
        auto text = juce::String::fromUTF8 ("»") + name + juce::String::fromUTF8 ("« aus ")
                  + juce::String (songs) + " Songs gelernt";

        if (! skipped.isEmpty())
            text << ", " << skipped.size() << juce::String::fromUTF8 (" übersprungen: ") << skipList (skipped);

        text << ".";

        if (! cutOff.isEmpty())
            text << juce::String::fromUTF8 (" Davon unvollständig: ") << skipList (cutOff) << ".";

        text << leftOut (leftOutCount);

        if (! saved)
            text << juce::String::fromUTF8 (" Die Zielkurve konnte nicht gespeichert werden.");

        return text;
    }

    struct Builder::Build
    {
        /** What one build's worker works on; its own copy, so a worker left behind by stop()
            never sees the next build's. */
        struct Job
        {
            juce::StringArray files;
            juce::File source;             // collected into files on the worker when not empty
            juce::String wantedName;
            juce::uint64 number = 0;
        };

        void run (Job job);

        /** Whether the job is still the build the builder shows; call with lock held. */
        bool isCurrent (const Job& job) const { return job.number == currentJob; }

        std::atomic<bool> cancel { false };
        std::atomic<int> processed { 0 };
        std::atomic<int> total { 0 };
        std::atomic<bool> running { false };

        juce::String currentFile;          // guarded by lock
        juce::String status;               // guarded by lock
        Curve result;                      // guarded by lock
        bool done = false;                 // guarded by lock
        juce::uint64 currentJob = 0;       // guarded by lock: the job whose worker may write here
        juce::CriticalSection lock;
    };

    Builder::Builder()
        : build (std::make_shared<Build>()), cancel (build->cancel), processed (build->processed), total (build->total)
    {
    }

    Builder::~Builder()
    {
        // The analysis ends at its next read block; a worker stuck in a read keeps the build
        // record alive and finishes on its own, saving nothing once cancelled.
        cancel = true;
    }

    bool Builder::start (const juce::StringArray& newFiles, const juce::String& wantedName)
    {
        if (isThreadRunning() || newFiles.isEmpty())
            return false;

        return begin (newFiles, {}, wantedName);
    }

    bool Builder::startFromFolder (const juce::File& folderOrFile, const juce::String& wantedName)
    {
        if (isThreadRunning())
            return false;

        return begin ({}, folderOrFile, wantedName);
    }

    bool Builder::begin (const juce::StringArray& newFiles, const juce::File& source, const juce::String& wantedName)
    {
        Build::Job job { newFiles, source, wantedName, 0 };

        {
            const juce::ScopedLock scoped (build->lock);
            job.number = ++build->currentJob;
            build->total = newFiles.size();
            build->cancel = false;
            build->processed = 0;
            build->done = false;
            build->status.clear();
            build->currentFile.clear();
            build->running = true;
        }

        try
        {
            std::thread ([shared = build, job] { shared->run (job); }).detach();
        }
        catch (const std::exception&)
        {
            build->running = false;
            return false;
        }

        return true;
    }

    void Builder::stop()
    {
        const juce::ScopedLock scoped (build->lock);

        if (! build->running)
            return;

        // The worker sees the cancel at its next read block; from now on it writes nothing here.
        build->cancel = true;
        ++build->currentJob;
        build->currentFile.clear();
        build->status = BuilderTexts::cancelled();
        build->done = true;
        build->running = false;
    }

    bool Builder::isThreadRunning() const
    {
        return build->running.load();
    }

    bool Builder::takeResult (Curve& out, juce::String& statusText)
    {
        const juce::ScopedLock scoped (build->lock);

        if (! build->done || isThreadRunning())
            return false;

        build->done = false;
        out = std::move (build->result);
        build->result = Curve();
        statusText = build->status;
        return true;
    }

    juce::String Builder::currentFileName() const
    {
        const juce::ScopedLock scoped (build->lock);
        return build->currentFile;
    }

    void Builder::Build::run (Job job)
    {
        // Decoders and the analysis must not slow down on denormals, just as the audio thread.
        juce::ScopedNoDenormals noDenormals;

        // A job left behind by stop() ends before its next song; within a song it stops at the
        // next read block, or, when a new build has cleared the cancel meanwhile, at the song's end.
        const auto cancelled = [this, &job]
        {
            const juce::ScopedLock scoped (lock);
            return cancel.load() || ! isCurrent (job);
        };

        // Writes what the builder shows, only while this job is still the current build.
        const auto publish = [this, &job] (const std::function<void()>& write)
        {
            const juce::ScopedLock scoped (lock);

            if (isCurrent (job))
                write();
        };

        // Naming reads every curve file of the folder: here, never on the message thread.
        Curve curve;
        curve.name = uniqueCurveName (job.wantedName);
        juce::StringArray skipped; // one text per skipped file, with its reason
        juce::StringArray cutOff;  // one text per song learned from a file cut off
        int leftOut = 0;           // songs of the folder beyond those taken

        if (job.source != juce::File())
        {
            job.files = collectAudioFiles (job.source, &cancel, &leftOut);
            publish ([&] { total = job.files.size(); });

            if (job.files.isEmpty() && ! cancelled())
            {
                publish ([&] {
                    status = BuilderTexts::noAudioFiles (job.source);
                    done = true;
                    running = false;
                });
                return;
            }
        }

        for (const auto& path : job.files)
        {
            if (cancelled())
                break;

            const juce::File file (path);
            publish ([&] { currentFile = file.getFileName(); });

            Song song;
            juce::String reason;

            if (analyseSong (file, song, cancel, &reason))
            {
                curve.songs.push_back (std::move (song));

                if (reason.isNotEmpty())
                    cutOff.add (BuilderTexts::skip (file, reason));
            }
            else if (! cancelled())
                skipped.add (BuilderTexts::skip (file, reason));

            publish ([&] { ++processed; });
        }

        const bool wasCancelled = cancelled();
        bool saved = false;

        if (! wasCancelled && ! curve.songs.empty())
        {
            aggregateCurve (curve);
            saved = saveCurve (curve);
        }

        publish ([&] {
            currentFile.clear();

            if (wasCancelled)
            {
                status = BuilderTexts::cancelled();
            }
            else if (curve.songs.empty())
            {
                status = BuilderTexts::nothingUsable (skipped, leftOut);
            }
            else
            {
                status = BuilderTexts::learned (curve.name, (int) curve.songs.size(), skipped, saved, cutOff, leftOut);
                result = std::move (curve);
            }

            done = true;
            running = false;
        });
    }
} // namespace targets
