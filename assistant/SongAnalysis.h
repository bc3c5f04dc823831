#pragma once

#include "assistant/TargetCurve.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <vector>

// Measuring finished songs for a learned target curve and combining them into the curve.
// No shared state: each call works on its own reader, buffers and meter, or on the record it is
// given (the caller guards that record).
namespace targets
{
    /** Most songs one build takes from a folder. */
    constexpr int maxSongsPerFolder = 200;

    /** Measures the first 600 s of a song file into out: third-octave levels of the mid signal over
        the frames above −60 dB (8192-point FFT, hop 4096), side-to-mid in three ranges, integrated
        loudness, loudness range, true peak and crest factor. Returns false, leaving out unchanged,
        for files that are not regular files or do not decode, files of which less than 10 s decode, fewer than ten frames above −60 dB, and when
        cancel is set (checked before every block of 65536 samples). out.use keeps its value.
        Non-finite samples are measured as silence. When given, reason receives the German reason
        of a refusal (without the file name; empty after a cancel), with the cut-off note of a
        file that ended before its header's length; after success it receives that note alone
        (empty for a whole file), since such a song is measured as far as it goes. */
    bool analyseSong (const juce::File& file, Song& out, const std::atomic<bool>& cancel, juce::String* reason = nullptr);

    /** The reasons analyseSong gives besides those of opening and decoding the file. */
    namespace SongTexts
    {
        inline juce::String tooShort() { return juce::String::fromUTF8 ("kürzer als 10 s"); }
        inline juce::String tooQuiet() { return juce::String::fromUTF8 ("zu leise, kaum Signal über -60 dB"); }
        /** "kürzer als 10 s; abgeschnitten, nur 0:04 von 3:30" */
        inline juce::String withCutOff (const juce::String& reason, const juce::String& cutOffNote)
        {
            return cutOffNote.isEmpty() ? reason : reason + "; " + cutOffNote;
        }
    } // namespace SongTexts

    /** The song files of a folder and its subfolders (wav, aif, aiff, aifc, flac, mp3, ogg in any letter
        case): of all it holds, the first 200 by path in natural order ignoring case ("Song 2"
        before "Song 10"; paths equal but for case by their exact text), so which songs a large
        folder gives never depends on how the file system lists them. leftOut, when given,
        receives how many songs were found beyond those. Hidden files (names starting with ".")
        are skipped, and no folder is walked twice, so linked folders cannot loop. A single song
        file gives itself; a missing path or any other file gives nothing. When cancel is given and
        set, the walk stops before its next folder and returns from what it found so far. */
    juce::StringArray collectAudioFiles (const juce::File& folderOrFile, const std::atomic<bool>* cancel = nullptr,
                                         int* leftOut = nullptr);

    /** The middle value, the mean of the two middle values for an even count, 0 for none. */
    float median (std::vector<float> values);

    /** RMS distance in dB between the song's normalised bands and the curve over the bands centred
        in 40 … 16000 Hz where the song has data (above −130 dB); 0 when none qualifies. */
    float songDeviation (const Curve& curve, const Song& song);

    /** Recomputes curveDb, spreadDb, songCount and the summary figures from the songs in use.
        Without a song in use both curves are 0 and the summary figures keep their values. */
    void aggregateCurve (Curve& curve);
} // namespace targets
