#pragma once

#include "assistant/TargetCurve.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>

namespace targets
{
    /** Learns a target curve from song files on a worker thread of its own, saves it to the
        store and keeps it with a German status text until the message thread takes it.

        stop() ends a build at once; setting `cancel` asks the worker to end it ("Abgebrochen."
        follows when it has). The analysis notices either before its next read block. The worker
        owns everything it touches (shared with the builder), so neither stop() nor the destructor
        ever waits, even for a worker stuck in a read that nothing interrupts; a worker left behind
        writes nothing more, whatever its read returns. */
    class Builder
    {
    public:
        Builder();
        ~Builder();

        /** Starts a build (message thread). Refused (false) while a build runs or when files is
            empty; otherwise the curve gets uniqueCurveName (wantedName), chosen on the worker
            (it reads the curve folder) before the build begins. */
        bool start (const juce::StringArray& files, const juce::String& wantedName);

        /** Starts a build on the songs of a folder (or one song file), collected on the worker so
            that a large folder never stalls the message thread: the first 200 by name (see
            collectAudioFiles), the status saying how many more there were. `total` stays 0 until
            the songs are counted. Refused (false) while a build runs; a folder without songs ends
            with the status BuilderTexts::noAudioFiles. */
        bool startFromFolder (const juce::File& folderOrFile, const juce::String& wantedName);

        /** Hands over the finished curve and status once the worker has ended (message thread);
            false, changing nothing, while it runs or when nothing waits. */
        bool takeResult (Curve& out, juce::String& statusText);

        /** "Abbrechen" (message thread): the running build ends now with the status
            "Abgebrochen." and a new one may start at once. Its worker stops at its next read
            block, or when a read stuck on a share that stopped answering returns, and whatever it
            found is thrown away. Nothing happens when no build runs. */
        void stop();

        /** File name of the song being analysed; empty when idle. */
        juce::String currentFileName() const;

        /** A build runs: its worker has not yet ended, and stop() has not ended the build. */
        bool isThreadRunning() const;

    private:
        struct Build;
        std::shared_ptr<Build> build; // the current build, shared with its worker

    public:
        std::atomic<bool>& cancel;
        std::atomic<int>& processed; // files handled so far, analysed or skipped
        std::atomic<int>& total;     // files of the current build

    private:
        bool begin (const juce::StringArray& files, const juce::File& source, const juce::String& wantedName);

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

        /** How many skipped files a status names; the rest are counted ("und 2 weitere"). */
        constexpr int namedSkips = 3;

        /** One skipped file as the status names it: "<name.ext> (<reason>)". */
        juce::String skip (const juce::File& file, const juce::String& reason);

        /** The skipped files, the first namedSkips of them by name: "a.wav (kürzer als 10 s),
            b.mp3 (kein lesbares Audioformat) und 2 weitere". */
        juce::String skipList (const juce::StringArray& skipped);

        /** " 100 Songs des Ordners nicht verwendet: höchstens 200, die ersten nach Namen." for the
            songs of a folder beyond the 200 a build takes; empty for none. */
        juce::String leftOut (int count);

        /** nothingUsable, followed by " Übersprungen: <skipList>." when files were skipped and
            by leftOut. */
        juce::String nothingUsable (const juce::StringArray& skipped, int leftOutCount = 0);

        /** »name« aus n Songs gelernt[, k übersprungen: <skipList>].[ Davon unvollständig:
            <skipList of cutOff>.] plus leftOut and a sentence when saving failed; skipped and
            cutOff (the songs learned from files cut off) hold one skip text per file. */
        juce::String learned (const juce::String& name, int songs, const juce::StringArray& skipped, bool saved,
                              const juce::StringArray& cutOff = {}, int leftOutCount = 0);
    }
} // namespace targets
