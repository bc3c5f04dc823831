// Loading a reference song: a 5-minute 44.1 kHz stereo WAV brought to a player rate of 48 kHz
// (decode, conversion, loudness, overview, insertion), against the conversion step alone in the
// same run. Prints seconds of work per minute of audio; each figure is the best of three rounds.

#include "reference/ReferenceLoading.h"
#include "reference/ReferencePlayer.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>

namespace
{
constexpr double fileRate = 44100.0;
constexpr double playerRate = 48000.0;
constexpr double minutes = 5.0;
constexpr int rounds = 3;

// Writes a 16-bit stereo WAV of a two-tone chord with a little noise, returning false if the file
// cannot be opened, the writer cannot be created or a block fails to write.
bool writeSong (const juce::File& file)
{
    // Removes any earlier file so the stream starts from an empty file.
    file.deleteFile();
    auto stream = file.createOutputStream();
    juce::WavAudioFormat wav;
    // The JUCE writer takes ownership of the stream only when it is created. So the stream is
    // released after the null check, and on failure the unique_ptr still deletes it.
    std::unique_ptr<juce::AudioFormatWriter> writer (stream != nullptr ? wav.createWriterFor (stream.get(), fileRate, 2, 16, {}, 0) : nullptr);

    if (writer == nullptr)
        return false;

    stream.release();
    // 5 * 60 * 44100 gives 13,230,000 samples, which is exactly 300 one-second blocks.
    const int length = (int) (minutes * 60.0 * fileRate);
    constexpr int block = 44100;
    juce::AudioBuffer<float> buffer (2, block);
    juce::Random random (5);

    for (int start = 0; start < length; start += block)
    {
        const int n = std::min (block, length - start);

        for (int i = 0; i < n; ++i)
        {
            const double t = (start + i) / fileRate;
            const auto chord = 0.2 * std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * t)
                             + 0.1 * std::sin (2.0 * juce::MathConstants<double>::pi * 3300.0 * t);
            // Each channel draws its own noise. The peak is at most 0.2 + 0.1 + 0.025 = 0.325, so
            // nothing clips at 16 bits.
            buffer.setSample (0, i, (float) (chord + 0.05 * (random.nextFloat() - 0.5f)));
            buffer.setSample (1, i, (float) (chord - 0.05 * (random.nextFloat() - 0.5f)));
        }

        if (! writer->writeFromAudioSampleBuffer (buffer, 0, n))
            return false;
    }

    return true;
}

// Returns the smallest wall time over the rounds. Anything constructed inside work, such as
// buffers or a player, is counted in it.
template <typename Work>
double bestSeconds (Work&& work)
{
    double best = 1e30;

    for (int round = 0; round < rounds; ++round)
    {
        const auto start = std::chrono::steady_clock::now();
        work();
        best = std::min (best, std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
    }

    return best;
}
} // namespace

int main()
{
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("glanzwerk-referenz-bench", ".wav", false);

    if (! writeSong (file))
    {
        std::fprintf (stderr, "cannot write %s\n", file.getFullPathName().toRawUTF8());
        return 1;
    }

    // This stop request always answers false, so decoding and resampling are never cut short.
    const referenceLoading::StopRequest never = [] { return false; };
    // The file is decoded once, outside any timing, so the resample figure contains no decoding.
    // The load figure decodes the file again in every round.
    const auto decoded = referenceLoading::decodeFile (file, never);

    if (! decoded.readable)
    {
        std::fprintf (stderr, "cannot read %s\n", file.getFullPathName().toRawUTF8());
        file.deleteFile();
        return 1;
    }

    const auto resampleSeconds = bestSeconds ([&] {
        juce::AudioBuffer<float> converted;
        referenceLoading::resample (decoded.audio, decoded.sampleRate, playerRate, converted, never);
    });

    const auto loadSeconds = bestSeconds ([&] {
        ReferencePlayer player;
        player.setSampleRate (playerRate);
        player.loadAndMeasure (file, playerRate);
    });

    file.deleteFile();

    std::printf ("Reference song: %.0f min of 44.1 kHz stereo WAV loaded at 48 kHz; resampling alone in the same run\n", minutes);
    std::printf ("reference_load_seconds_per_minute %.4f\n", loadSeconds / minutes);
    std::printf ("reference_resample_seconds_per_minute %.4f\n", resampleSeconds / minutes);
    // The ratio says how many times the full load costs compared with the conversion alone, both
    // measured on the same machine in the same run.
    std::printf ("reference_load_to_resample_ratio %.3f\n", loadSeconds / resampleSeconds);
    return 0;
}
