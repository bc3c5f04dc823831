#include "assistant/TargetCurveBuilder.h"

#include "assistant/SongAnalysis.h"
#include "assistant/TargetCurveStore.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace targets
{
    juce::String BuilderTexts::learned (const juce::String& name, int songs, int skipped, bool saved)
    {
        auto text = juce::String::fromUTF8 ("»") + name + juce::String::fromUTF8 ("« aus ")
                  + juce::String (songs) + " Songs gelernt";

        if (skipped > 0)
            text << ", " << skipped << juce::String::fromUTF8 (" übersprungen");

        text << ".";

        if (! saved)
            text << juce::String::fromUTF8 (" Die Zielkurve konnte nicht gespeichert werden.");

        return text;
    }

    Builder::Builder() : juce::Thread ("Glanzwerk Zielkurve") {}

    Builder::~Builder()
    {
        // Never stopThread with a time-out: it would kill the thread. The analysis ends at its
        // next read block.
        cancel = true;
        signalThreadShouldExit();
        waitForThreadToExit (-1);
    }

    bool Builder::start (const juce::StringArray& newFiles, const juce::String& wantedName)
    {
        if (isThreadRunning() || newFiles.isEmpty())
            return false;

        files = newFiles;
        source = juce::File();
        total = files.size();
        return begin (wantedName);
    }

    bool Builder::startFromFolder (const juce::File& folderOrFile, const juce::String& wantedName)
    {
        if (isThreadRunning())
            return false;

        files.clear();
        source = folderOrFile;
        total = 0;
        return begin (wantedName);
    }

    bool Builder::begin (const juce::String& wantedName)
    {
        name = uniqueCurveName (wantedName);
        cancel = false;
        processed = 0;

        {
            const juce::ScopedLock scoped (lock);
            done = false;
            status.clear();
            currentFile.clear();
        }

        return startThread();
    }

    bool Builder::takeResult (Curve& out, juce::String& statusText)
    {
        const juce::ScopedLock scoped (lock);

        if (! done || isThreadRunning())
            return false;

        done = false;
        out = std::move (result);
        result = Curve();
        statusText = status;
        return true;
    }

    juce::String Builder::currentFileName() const
    {
        const juce::ScopedLock scoped (lock);
        return currentFile;
    }

    void Builder::run()
    {
        // Decoders and the analysis must not slow down on denormals, just as the audio thread.
        juce::ScopedNoDenormals noDenormals;

        juce::AudioFormatManager formats;
        formats.registerBasicFormats();

        Curve curve;
        curve.name = name;
        int skipped = 0;

        const auto cancelled = [this] { return cancel.load() || threadShouldExit(); };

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

            if (analyseSong (formats, file, song, cancel))
                curve.songs.push_back (std::move (song));
            else if (! cancelled())
                ++skipped;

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
            status = BuilderTexts::nothingUsable();
        }
        else
        {
            status = BuilderTexts::learned (name, (int) curve.songs.size(), skipped, saved);
            result = std::move (curve);
        }

        done = true;
    }
} // namespace targets
