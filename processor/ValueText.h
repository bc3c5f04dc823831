#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// Value-to-text functions of the parameters. Each takes the parameter's real value
// (dB, Hz, percent …) and returns the text a host or the editor shows.
namespace ValueText
{
    juce::String formatDecibels (float value);       // "+3.0 dB", "0.0 dB", "-3.0 dB"
    juce::String formatPercent (float value);        // "75 %"
    juce::String formatSignedPercent (float value);  // "+30 %", "0 %", "-20 %"
    juce::String formatMilliseconds (float value);   // "2.5 ms", "150 ms"
    juce::String formatHertz (float value);          // "440 Hz", "1.00 kHz", "12.5 kHz"
    juce::String formatQ (float value);              // "0.71", "12.0"
    juce::String formatRatio (float value);          // "2.0:1", "12.5:1", "20:1"
    juce::String formatTilt (float value);           // "+1.5 dB/Okt"
    juce::String formatCharacter (float value);      // "5.0"

    /** Reads a value as a host or user types it, or as one of the texts above shows it: a number
        with a decimal point or comma and an optional sign (also "−"), then any unit, which is
        ignored ("dB", "%", "ms", ":1", "dB/Okt") except that "k" or "kHz" means thousands when
        thousands is set. Nothing when the text does not start with a number. */
    std::optional<float> parseValue (const juce::String& text, bool thousands);

    /** Reads a value that must be a number as a whole, as a client writes it: the number as
        parseValue reads it, then nothing, `unit` (case ignored), or where `thousands` is set a "k"
        alone or before the unit ("3k", "1,5 kHz"), which means thousands. Anything else after the
        number ("3 dB lauter", "1e1", "2 kHz" for a unit of dB) gives nothing. */
    std::optional<float> parseWholeValue (const juce::String& text, const juce::String& unit, bool thousands);

    /** The unit after the number in a shown text: "dB" of "+3.0 dB", ":1" of "2.0:1", "" of "0.71". */
    juce::String unitOf (const juce::String& shownText);

    /** Reads a frequency as a host or user types it: "440", "440 Hz", "1.2 kHz" or "1.2k"; 0 when unreadable. */
    float parseHertz (const juce::String& text);
} // namespace ValueText
