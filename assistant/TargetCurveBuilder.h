#pragma once

#include "assistant/TargetCurve.h"

#include <juce_core/juce_core.h>

#include <atomic>

namespace targets
{
    /** Learns a target curve from song files on its own thread "Glanzwerk Zielkurve", saves it to
        the store and keeps it with a German status text until the message thread takes it.

        To cancel, set `cancel`: the analysis notices it before its next read block and the thread
        ends on its own; poll isThreadRunning() instead of calling stopThread with a time-out,
        which would kill a thread that outlives it. The destructor cancels and waits for that. */
    class Builder : public juce::Thread
    {
    public:
        Builder();
        ~Builder() override;

        /** Starts a build (message thread). Refused (false) while a build runs or when files is
            empty; otherwise the curve gets uniqueCurveName (wantedName) before the build begins. */
        bool start (const juce::StringArray& files, const juce::String& wantedName);

        /** Starts a build on the songs of a folder (or one song file), collected on the builder
            thread so that a large folder never stalls the message thread. `total` stays 0 until the
            songs are counted. Refused (false) while a build runs; a folder without songs ends with
            the status BuilderTexts::noAudioFiles. */
        bool startFromFolder (const juce::File& folderOrFile, const juce::String& wantedName);

        /** Hands over the finished curve and status once the thread has ended (message thread);
            false, changing nothing, while it runs or when nothing waits. */
        bool takeResult (Curve& out, juce::String& statusText);

        /** File name of the song being analysed; empty when idle. */
        juce::String currentFileName() const;

        std::atomic<bool> cancel { false };
        std::atomic<int> processed { 0 };  // files handled so far, analysed or skipped
        std::atomic<int> total { 0 };      // files of the current build

    private:
        void run() override;

        bool begin (const juce::String& wantedName);

        juce::StringArray files;
        juce::File source;                 // collected into files on the thread when not empty
        juce::String name;
        juce::String currentFile;          // guarded by lock
        juce::String status;               // guarded by lock
        Curve result;                      // guarded by lock
        bool done = false;                 // guarded by lock
        juce::CriticalSection lock;

        JUCE_DECLARE_NON_COPYABLE (Builder)
    };

    /** The status texts of a build. */
    namespace BuilderTexts
    {
        inline juce::String cancelled() { return "Abgebrochen."; }
        inline juce::String noAudioFiles (const juce::File& folder)
        {
            return juce::String::fromUTF8 ("In »") + folder.getFileName() + juce::String::fromUTF8 ("« keine Audiodateien gefunden.");
        }
        inline juce::String nothingUsable() { return "Keine brauchbare Datei gefunden (mindestens 10 s, lesbares Format)."; }

        /** »name« aus n Songs gelernt[, k übersprungen]. plus a sentence when saving failed. */
        juce::String learned (const juce::String& name, int songs, int skipped, bool saved);
    }
} // namespace targets
