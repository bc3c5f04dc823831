#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

// The steps of loading a reference song, as free functions so that the player's worker job and the
// benchmark run the same code: decode, bring to the player rate, measure, build the overview.
// Each long step looks at shouldStop between blocks and returns early when it says so.
namespace referenceLoading
{
    using StopRequest = std::function<bool()>;

    constexpr int overviewPoints = 1200;
    constexpr double maxSeconds = 720.0;          // at most 12 minutes of a song are loaded
    constexpr double lowestFileRate = 8000.0;     // file rates outside this range are refused
    constexpr double highestFileRate = 768000.0;

    struct DecodedFile
    {
        juce::AudioBuffer<float> audio; // 2 channels; a mono file's left channel on both
        double sampleRate = 0.0;        // the file's own rate
        bool readable = false;          // false: refused (see error) or stopped (see stopped)
        bool stopped = false;
        juce::String error;             // "<name.ext>: <reason>" when refused
        juce::String cutOff;            // "<name.ext>: abgeschnitten, …" when the file ended before its header's length
    };

    /** The German message for a file whose format cannot be read: "<name.ext>: kein lesbares Audioformat". */
    juce::String unreadableFileMessage (const juce::File& file);

    /** The German message for a song that landed after the four places were taken by songs asked
        for later: "<name.ext>: kam zu spät, alle vier Plätze sind belegt". */
    juce::String lateSongMessage (const juce::File& file);

    /** Decodes at most 12 minutes of the file (at its own rate) into two channels, as far as it
        decodes: a file cut short gives the audio that arrived, whatever its header promised, with
        a note in cutOff when its header promised more.
        Refuses, with the reason in error, what is not a regular file (before opening it), what
        cannot be opened, what no decoder reads, a rate outside 8 kHz … 768 kHz, a file that gives
        no audio at all (cut off, empty or after a read error) and one that does not fit into
        memory. Memory grows with the audio actually decoded, never with what a header claims. */
    DecodedFile decodeFile (const juce::File& file, const StopRequest& shouldStop);

    /** Output length of a conversion of count samples by ratio = fileRate / playerRate:
        floor((count − 1) / ratio), at least 1. */
    int resampledLength (int count, double ratio);

    /** Band-limited conversion of both channels from fromRate to toRate (soxr, very high quality)
        into resampledLength samples. Returns false when stopped or when the resampler fails. */
    bool resample (const juce::AudioBuffer<float>& input, double fromRate, double toRate,
                   juce::AudioBuffer<float>& output, const StopRequest& shouldStop);

    struct Loudness
    {
        float lufs = -70.0f;      // integrated, LUFS
        float truePeak = -120.0f; // dBTP, at least −120
        float lra = 0.0f;         // LU
    };

    /** Integrated loudness, loudness range and true peak of both channels, measured in blocks of
        8192 samples. Returns false when stopped. */
    bool measure (const juce::AudioBuffer<float>& audio, double sampleRate, Loudness& result, const StopRequest& shouldStop);

    /** 1200 peaks: point k is the largest magnitude of both channels over samples
        [n·k / 1200, n·(k+1) / 1200), 0 for an empty segment. */
    std::vector<float> buildOverview (const juce::AudioBuffer<float>& audio);
} // namespace referenceLoading
