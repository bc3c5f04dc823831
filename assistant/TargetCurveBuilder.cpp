#include "assistant/TargetCurveBuilder.h"

#include "assistant/SongAnalysis.h"
#include "assistant/TargetCurveStore.h"

#include <juce_audio_basics/juce_audio_basics.h>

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

    juce::String BuilderTexts::nothingUsable (const juce::StringArray& skipped)
    {
        if (skipped.isEmpty())
            return nothingUsable();

        return nothingUsable() + juce::String::fromUTF8 (" Übersprungen: ") + skipList (skipped) + ".";
    }

    juce::String BuilderTexts::learned (const juce::String& name, int songs, const juce::StringArray& skipped, bool saved)
    {
        auto text = juce::String::fromUTF8 ("»") + name + juce::String::fromUTF8 ("« aus ")
                  + juce::String (songs) + " Songs gelernt";

        if (! skipped.isEmpty())
            text << ", " << skipped.size() << juce::String::fromUTF8 (" übersprungen: ") << skipList (skipped);

        text << ".";

        if (! saved)
            text << juce::String::fromUTF8 (" Die Zielkurve konnte nicht gespeichert werden.");

        return text;
    }

    struct Builder::Build
    {
        void run();

        std::atomic<bool> cancel { false };
        std::atomic<int> processed { 0 };
        std::atomic<int> total { 0 };
        std::atomic<bool> running { false };

        // Set by begin before the worker starts; the worker's own while it runs.
        juce::StringArray files;
        juce::File source;                 // collected into files on the worker when not empty
        juce::String wantedName;

        juce::String currentFile;          // guarded by lock
        juce::String status;               // guarded by lock
        Curve result;                      // guarded by lock
        bool done = false;                 // guarded by lock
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
        build->files = newFiles;
        build->source = source;
        build->wantedName = wantedName;
        build->total = newFiles.size();
        build->cancel = false;
        build->processed = 0;

        {
            const juce::ScopedLock scoped (build->lock);
            build->done = false;
            build->status.clear();
            build->currentFile.clear();
        }

        build->running = true;

        try
        {
            std::thread ([shared = build] {
                shared->run();
                shared->running = false;
            }).detach();
        }
        catch (const std::exception&)
        {
            build->running = false;
            return false;
        }

        return true;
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

    void Builder::Build::run()
    {
        // Decoders and the analysis must not slow down on denormals, just as the audio thread.
        juce::ScopedNoDenormals noDenormals;

        // Naming reads every curve file of the folder: here, never on the message thread.
        Curve curve;
        curve.name = uniqueCurveName (wantedName);
        juce::StringArray skipped; // one text per skipped file, with its reason

        const auto cancelled = [this] { return cancel.load(); };

        if (source != juce::File())
        {
            files = collectAudioFiles (source, &cancel);
            total = files.size();

            if (files.isEmpty() && ! cancelled())
            {
                const juce::ScopedLock scoped (lock);
                status = BuilderTexts::noAudioFiles (source);
                done = true;
                return;
            }
        }

        for (const auto& path : files)
        {
            if (cancelled())
                break;

            const juce::File file (path);

            {
                const juce::ScopedLock scoped (lock);
                currentFile = file.getFileName();
            }

            Song song;
            juce::String reason;

            if (analyseSong (file, song, cancel, &reason))
                curve.songs.push_back (std::move (song));
            else if (! cancelled())
                skipped.add (BuilderTexts::skip (file, reason));

            ++processed;
        }

        const bool wasCancelled = cancelled();
        bool saved = false;

        if (! wasCancelled && ! curve.songs.empty())
        {
            aggregateCurve (curve);
            saved = saveCurve (curve);
        }

        const juce::ScopedLock scoped (lock);
        currentFile.clear();

        if (wasCancelled)
        {
            status = BuilderTexts::cancelled();
        }
        else if (curve.songs.empty())
        {
            status = BuilderTexts::nothingUsable (skipped);
        }
        else
        {
            status = BuilderTexts::learned (curve.name, (int) curve.songs.size(), skipped, saved);
            result = std::move (curve);
        }

        done = true;
    }
} // namespace targets
