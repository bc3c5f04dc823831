#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>

// Audio files written for one test into a folder of its own under the temporary folder, removed
// with the object.
class ScopedAudioFolder
{
public:
    ScopedAudioFolder()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getNonexistentChildFile ("glanzwerk-audio", "", false))
    {
        folder.createDirectory();
    }

    ~ScopedAudioFolder() { folder.deleteRecursively(); }

    ScopedAudioFolder (const ScopedAudioFolder&) = delete;
    ScopedAudioFolder& operator= (const ScopedAudioFolder&) = delete;

    /** Writes a 32-bit float WAV file of the given length whose sample i of channel c is
        sample (c, i); written in blocks, so long files cost little memory. */
    juce::File writeWav (const juce::String& name, double sampleRate, int channels, juce::int64 length,
                         const std::function<float (int channel, juce::int64 index)>& sample, int bitsPerSample = 32) const
    {
        auto file = folder.getChildFile (name);
        std::unique_ptr<juce::OutputStream> stream (file.createOutputStream());
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate, (unsigned int) channels,
                                                                              bitsPerSample, {}, 0));
        if (writer == nullptr)
            return {};

        stream.release(); // the writer owns it now

        juce::AudioBuffer<float> block (channels, 8192);

        for (juce::int64 start = 0; start < length; start += block.getNumSamples())
        {
            const int n = (int) std::min ((juce::int64) block.getNumSamples(), length - start);

            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < n; ++i)
                    block.setSample (c, i, sample (c, start + i));

            writer->writeFromAudioSampleBuffer (block, 0, n);
        }

        return file;
    }

    juce::File writeBytes (const juce::String& name, const juce::MemoryBlock& bytes) const
    {
        auto file = folder.getChildFile (name);
        file.replaceWithData (bytes.getData(), bytes.getSize());
        return file;
    }

    const juce::File folder;
};
