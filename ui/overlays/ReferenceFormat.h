#pragma once

#include <juce_core/juce_core.h>

// Texts and file rules shared by the reference player's views.
namespace ui
{
    /** "–" for a level at or below −69.9 (silence, nothing measured), else the value with one
        decimal and the unit: formatLevel (-14.04f, "LUFS") → "-14.0 LUFS". */
    juce::String formatLevel (float value, const char* unit);

    /** The time rounded to the nearest second; negative or non-finite times count as 0. Positions
        and lengths both count this way, so a song that has played to its end reads its length. */
    juce::int64 roundedSeconds (double seconds);

    /** Whole minutes, ":" and the seconds of the minute with two digits, of the rounded time:
        185 → "3:05", a song of 14.6 s → "0:15", 59.6 → "1:00". */
    juce::String formatTime (double seconds);

    /** The file dialog's pattern for the song files the decoders read: "*.wav;*.aif;…;*.ogg". */
    juce::String referenceFilePattern();
} // namespace ui
