#pragma once

#include "reference/ReferencePlayer.h"
#include "helpers/MessagePump.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

// Small generated audio files in a temporary folder for the reference player's tests, and a look
// at the player's list and lock that only tests need.
struct ReferencePlayerTestAccess
{
    static juce::SpinLock& lock (ReferencePlayer& player) { return player.lock; }

    static std::shared_ptr<ReferencePlayer::Track> track (ReferencePlayer& player, int index)
    {
        const juce::SpinLock::ScopedLockType scopedLock (player.lock);
        return player.tracks.at ((size_t) index);
    }

    /** Replaces the decoding step of every later load (a stream that blocks, for instance). */
    static void setDecode (ReferencePlayer& player, ReferencePlayer::Decode decode) { player.setDecode (std::move (decode)); }

    /** Expires once the player and every worker that was started for it are gone. */
    static std::weak_ptr<void> workersAndPlayer (ReferencePlayer& player) { return player.liaison; }
};

namespace testing_support
{
    /** Sample i of channel c, in −1 … 1. */
    using SampleFunction = std::function<float (int channel, int index)>;

    /** A temporary folder that is deleted with its files when the test ends. Its name is unique, so
        that test processes running side by side never share (and delete) each other's folder. */
    struct TemporaryFolder
    {
        TemporaryFolder()
            : folder (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("glanzwerk-referenz-" + juce::Uuid().toString()))
        {
            folder.createDirectory();
        }

        ~TemporaryFolder() { folder.deleteRecursively(); }

        juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

        const juce::File folder;
    };

    /** Writes a file in the format its extension names (.wav, .aif, .flac, .ogg). bits 32 gives
        floating-point WAV. Returns whether it was written. */
    inline bool writeAudioFile (const juce::File& file, double sampleRate, int channels, int length,
                                const SampleFunction& sample, int bits = 24)
    {
        std::unique_ptr<juce::AudioFormat> format;
        const auto extension = file.getFileExtension().toLowerCase();

        if (extension == ".wav")
            format = std::make_unique<juce::WavAudioFormat>();
        else if (extension == ".aif" || extension == ".aiff")
            format = std::make_unique<juce::AiffAudioFormat>();
        else if (extension == ".flac")
            format = std::make_unique<juce::FlacAudioFormat>();
        else if (extension == ".ogg")
            format = std::make_unique<juce::OggVorbisAudioFormat>();
        else
            return false;

        file.deleteFile();
        auto stream = file.createOutputStream();

        if (stream == nullptr)
            return false;

        const int quality = extension == ".ogg" ? (int) format->getQualityOptions().size() - 1 : 0;
        std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (stream.get(), sampleRate, (unsigned int) channels,
                                                                                  extension == ".ogg" ? 16 : bits, {}, quality));
        if (writer == nullptr)
            return false;

        stream.release(); // the writer owns it now

        constexpr int block = 65536;
        juce::AudioBuffer<float> buffer (channels, block);

        for (int start = 0; start < length; start += block)
        {
            const int n = std::min (block, length - start);

            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < n; ++i)
                    buffer.setSample (c, i, sample (c, start + i));

            if (! writer->writeFromAudioSampleBuffer (buffer, 0, n))
                return false;
        }

        return true;
    }

    /** Writes the file into the folder (see writeAudioFile) and returns it; when writing failed
        the returned file does not exist. */
    inline juce::File writeAudioFileIn (const TemporaryFolder& folder, const juce::String& name, double sampleRate, int channels,
                                        int length, const SampleFunction& sample, int bits = 24)
    {
        const auto file = folder.file (name);

        if (! writeAudioFile (file, sampleRate, channels, length, sample, bits))
            file.deleteFile();

        return file;
    }

    /** The 44-byte header of a canonical 16-bit PCM WAV whose data chunk claims dataBytes. */
    inline juce::MemoryBlock canonicalWavHeader (int sampleRate, int channels, juce::uint32 dataBytes)
    {
        juce::MemoryOutputStream out;
        out.write ("RIFF", 4);
        out.writeInt ((int) std::min<juce::uint64> (36 + (juce::uint64) dataBytes, 0xffffffffu));
        out.write ("WAVEfmt ", 8);
        out.writeInt (16);
        out.writeShort (1); // PCM
        out.writeShort ((short) channels);
        out.writeInt (sampleRate);
        out.writeInt ((int) ((juce::uint32) sampleRate * (juce::uint32) channels * 2u)); // bytes per second
        out.writeShort ((short) (channels * 2));
        out.writeShort (16);
        out.write ("data", 4);
        out.writeInt ((int) dataBytes);
        return out.getMemoryBlock();
    }

    inline SampleFunction sine (double sampleRate, double frequency, float amplitude)
    {
        return [=] (int, int i) { return amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency * i / sampleRate); };
    }

    /** Waits (pumping the message loop) until every queued load has run. */
    inline bool waitForLoads (ReferencePlayer& player, int timeoutMs = 20000)
    {
        return pumpMessagesUntil ([&] { return player.pendingLoads.load() == 0; }, timeoutMs);
    }
} // namespace testing_support
