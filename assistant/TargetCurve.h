#pragma once

#include "dsp/BandCurve.h"

#include <juce_core/juce_core.h>

#include <vector>

// A learned target curve ("Zielkurve") with the analysis of every song it was learned from, and
// its JSON object form: the curve files of the store and the own curve kept in the plug-in state.
// Pure functions without state; any thread may call them.
namespace targets
{
    /** One analysed song. */
    struct Song
    {
        juce::String name;          // the song file's name without extension
        juce::String path;          // full path of the song file
        BandCurve bandDb {};        // third-octave levels of the mid signal in dB
        float lufs = -70.0f;        // integrated loudness in LUFS
        float lra = 0.0f;           // loudness range in LU
        float truePeak = -120.0f;   // true-peak maximum in dBTP
        float crest = 0.0f;         // sample peak against RMS in dB
        float sideToMid[3] {};      // side-to-mid in dB: below 150 Hz, 150 Hz … 3 kHz, above 3 kHz
        bool use = true;            // the song takes part in the curve
    };

    /** A target curve: the normalised median balance of its songs, its spread and loudness figures. */
    struct Curve
    {
        juce::String name;
        std::vector<Song> songs;
        BandCurve curveDb {};       // target balance, normalised
        BandCurve spreadDb {};      // spread of the songs around it per band
        float lufs = -11.0f;
        float lra = 0.0f;
        float truePeak = -1.0f;
        float crest = 0.0f;
        float sideToMid[3] {};
        int songCount = 0;          // songs that entered the curve
    };

    /** n numbers, each rounded to 2 decimals in float arithmetic and stored as a double of that
        float. A non-finite value is written as 0, so the file stays readable JSON. */
    juce::var floatArrayToVar (const float* values, int n);

    /** The 31 band centres rounded to whole Hz (the "terzen_hz" array). */
    juce::var terzenHzArray();

    /** The first min(size, N) elements of an array into out[0 …]: numbers as they are, numeric
        text parsed, anything else 0. A result that is not finite leaves its entry as it was, as
        do the entries beyond the array; a var that is not an array changes nothing. */
    template <int N>
    void readFloatArray (const juce::var& array, float* out);

    /** The curve's JSON object, keys in file order ("songs_anzahl" is not written here). */
    juce::var curveToJson (const Curve& curve);

    /** Reads a curve object. With songs, the curve and its figures are recomputed from them;
        without, the stored values are taken. Missing, mistyped or non-finite values read as the
        field's default. */
    Curve curveFromJson (const juce::var& json);
} // namespace targets
