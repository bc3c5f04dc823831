#pragma once

#include <juce_core/juce_core.h>

// Texts and file rules shared by the reference player's views.
namespace ui
{
    /** "–" for a level at or below −69.9 (silence, nothing measured), else the value with one
        decimal and the unit: formatLevel (-14.04f, "LUFS") → "-14.0 LUFS". */
    juce::String formatLevel (float value, const char* unit);

    /** Whole minutes, ":" and the seconds of the minute with two digits; negative or non-finite
        times count as 0: 185 → "3:05", 59.9 → "0:59". */
    juce::String formatTime (double seconds);

    /** A song's length as formatTime shows a time, but rounded to the nearest second: a song of
        14.6 s reads "0:15" (a playing position counts whole seconds instead). */
    juce::String formatDuration (double seconds);

    /** The audio files the reference player takes, by extension in any letter case. */
    inline constexpr const char* referenceFileExtensions = "wav;aif;aiff;flac;mp3;ogg";
    inline constexpr const char* referenceFilePattern = "*.wav;*.aif;*.aiff;*.flac;*.mp3;*.ogg";

    bool isReferenceAudioFile (const juce::File& file);
} // namespace ui
