// Speed of the target-curve song analysis: a 5-minute 44.1 kHz stereo 16-bit WAV file is read,
// measured and reduced to its third-octave bands, as the builder thread does per song. Prints
// seconds of audio analysed per second of one core (the analysis runs on one thread); best of
// three rounds, after one round that warms the file cache.

#include "assistant/SongAnalysis.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace
{
constexpr double sampleRate = 44100.0;
// 300 s at 44.1 kHz gives 13,230,000 frames, written as 300 blocks of 44100.
constexpr double seconds = 300.0;

// Writes a 16-bit stereo WAV whose level swings slowly. Returns false if the writer cannot be
// created or any block fails to write.
bool writeProgramme (const juce::File& file)
{
    constexpr double pi = 3.14159265358979323846;
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate, 2, 16, {}, 0));

    if (writer == nullptr)
        return false;

    // Once created, the writer owns the stream, so the unique_ptr must give it up here.
    stream.release();
    juce::AudioBuffer<float> block (2, 44100);
    std::uint64_t state = 12345;
    const auto total = (juce::int64) (seconds * sampleRate);

    for (juce::int64 start = 0; start < total; start += block.getNumSamples())
    {
        const int n = (int) std::min<juce::int64> (block.getNumSamples(), total - start);

        for (int i = 0; i < n; ++i)
        {
            const double t = (double) (start + i) / sampleRate;
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            const double noise = (double) (state >> 11) / 4503599627370496.0 - 1.0;
            // The level in dB is -12 ± 6 with a 17 s period, so the gain moves between about 0.13
            // and 0.5. The loudness measurement therefore sees a changing level rather than a
            // constant one.
            const double level = std::pow (10.0, (-12.0 + 6.0 * std::sin (2.0 * pi * t / 17.0)) / 20.0);
            const double chord = std::sin (2.0 * pi * 220.0 * t) + 0.5 * std::sin (2.0 * pi * 277.2 * t);
            const double bass = 0.8 * std::sin (2.0 * pi * 55.0 * t);
            block.setSample (0, i, (float) (level * (0.4 * chord + bass + 0.1 * noise)));
            block.setSample (1, i, (float) (level * (0.3 * chord + bass - 0.1 * noise)));
        }

        if (! writer->writeFromAudioSampleBuffer (block, 0, n))
            return false;
    }

    return true;
}
} // namespace

int main()
{
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("glanzwerk-bench-song", ".wav", false);

    if (! writeProgramme (file))
    {
        std::fprintf (stderr, "could not write %s\n", file.getFullPathName().toRawUTF8());
        return 1;
    }

    // This flag is never set, so every analysis runs to the end of the file.
    const std::atomic<bool> cancel { false };
    double best = 0.0;
    float lufs = 0.0f;

    // Round 0 warms the file cache and is not scored. Rounds 1 to 3 count.
    for (int round = 0; round < 4; ++round)
    {
        targets::Song song;
        const auto start = std::chrono::steady_clock::now();
        const bool ok = targets::analyseSong (file, song, cancel);
        const double elapsed = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();

        if (! ok)
        {
            std::fprintf (stderr, "analysis failed\n");
            file.deleteFile();
            return 1;
        }

        // The printed loudness is the one from the last round.
        lufs = song.lufs;

        // A faster analysis gives a larger realtime factor, so the best figure is the maximum. For
        // example, 300 s analysed in 0.5 s gives 600.
        if (round > 0)
            best = std::max (best, seconds / elapsed);
    }

    file.deleteFile();
    std::printf ("5 min 44.1 kHz stereo WAV, integrated loudness %.2f LUFS\n", (double) lufs);
    std::printf ("song_analysis_realtime_factor %.1f\n", best);
    return 0;
}
