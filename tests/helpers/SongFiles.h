#pragma once

#include "helpers/UniqueTempName.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <functional>
#include <memory>

// Generated song files for the target-curve tests: WAV files written sample by sample from a
// signal function, in a temporary folder that disappears with the test.
namespace song_files
{
    /** A fresh folder under the system's temporary folder, deleted with the object. */
    struct TempFolder
    {
        TempFolder()
            : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile (uniqueTempName ("glanzwerk-songs"), "", false))
        {
            folder.createDirectory();
        }

        ~TempFolder() { folder.deleteRecursively(); }

        juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

        const juce::File folder;
    };

    /** Sample n of channel c; called for n = 0, 1, … and within each n for c = 0, 1, …. */
    using Signal = std::function<float (int channel, juce::int64 n)>;

    /** Writes `length` samples per channel; 32 bits are written as float. */
    inline bool writeWav (const juce::File& file, double sampleRate, int channels, juce::int64 length,
                          const Signal& signal, int bits = 32)
    {
        file.deleteFile();
        file.getParentDirectory().createDirectory();
        auto stream = std::make_unique<juce::FileOutputStream> (file);

        if (! stream->openedOk())
            return false;

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (stream.get(), sampleRate, (unsigned int) channels, bits, {}, 0));

        if (writer == nullptr)
            return false;

        stream.release(); // the writer owns it now

        juce::AudioBuffer<float> block (channels, 32768);

        for (juce::int64 position = 0; position < length;)
        {
            const int n = (int) std::min<juce::int64> (block.getNumSamples(), length - position);

            // Sample by sample, channels in order, so a signal may draw from one generator.
            for (int i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c)
                    block.setSample (c, i, signal (c, position + i));

            if (! writer->writeFromAudioSampleBuffer (block, 0, n))
                return false;

            position += n;
        }

        return true;
    }

    /** Uniform white noise in [-1, 1) from a fixed seed: the same sequence on every run. */
    struct Noise
    {
        explicit Noise (std::uint64_t seed) : state (seed) {}

        float next()
        {
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            return (float) ((double) (state >> 11) / 4503599627370496.0 - 1.0);
        }

        std::uint64_t state;
    };

    /** Pink noise from white noise (Paul Kellet's refined filter, within 0.05 dB of 1/f above
        about 10 Hz at 44.1 kHz). */
    struct PinkNoise
    {
        explicit PinkNoise (std::uint64_t seed) : white (seed) {}

        float next()
        {
            const double w = white.next();
            b[0] = 0.99886 * b[0] + w * 0.0555179;
            b[1] = 0.99332 * b[1] + w * 0.0750759;
            b[2] = 0.96900 * b[2] + w * 0.1538520;
            b[3] = 0.86650 * b[3] + w * 0.3104856;
            b[4] = 0.55000 * b[4] + w * 0.5329522;
            b[5] = -0.7616 * b[5] - w * 0.0168980;
            const double pink = b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + w * 0.5362;
            b[6] = w * 0.115926;
            return (float) (pink * 0.05);
        }

        Noise white;
        double b[7] {};
    };
} // namespace song_files
