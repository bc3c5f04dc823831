#pragma once

#include "helpers/FormatChangingStreams.h"

#include <FLAC/stream_encoder.h>

#include <vector>

// Streams in which every channel carries a tone of its own, so a decode shows which channel ended
// up on which side: 440 Hz on the front left, 660 Hz on the front right and another tone on every
// other channel (centre, LFE, surrounds), where each format puts them. A stream may consist of
// several parts joined end to end (`cat a.flac b.flac`), each with its own rate and channel count.
// FLAC parts are written with libFLAC at the block size common encoders choose for their rate
// (about 105 ms: 576 samples at 8 kHz, 4608 at 44.1 kHz), so joined parts differ in it.
namespace testing_support
{
    constexpr double frontLeftHz = 440.0;
    constexpr double frontRightHz = 660.0;
    constexpr double layoutPartSeconds = 6.0;

    struct LayoutPart
    {
        int rate, channels;
    };

    struct LayoutCase
    {
        const char* what;
        const char* fileName;
        std::vector<LayoutPart> parts;
        int frameTolerance; // one frame of the format (at the first part's rate)
    };

    inline const std::vector<LayoutCase>& layoutCases()
    {
        static const std::vector<LayoutCase> cases {
            { "FLAC 44.1 kHz then 8 kHz", "44-8.flac", { { 44100, 2 }, { 8000, 2 } }, 4608 },
            { "FLAC 44.1 kHz then 22.05 kHz then 44.1 kHz", "44-22-44.flac", { { 44100, 2 }, { 22050, 2 }, { 44100, 2 } }, 4608 },
            { "FLAC 48 kHz then 44.1 kHz", "48-44.flac", { { 48000, 2 }, { 44100, 2 } }, 4608 },
            { "FLAC 5.1", "surround.flac", { { 48000, 6 } }, 4608 },
            { "Ogg Vorbis 5.1", "surround.ogg", { { 48000, 6 } }, 1024 },
            { "Ogg Vorbis left, centre, right", "lcr.ogg", { { 48000, 3 } }, 1024 },
            { "Ogg chain stereo then 5.1", "stereo-surround.ogg", { { 44100, 2 }, { 44100, 6 } }, 1024 },
            { "Ogg chain 5.1 then stereo", "surround-stereo.ogg", { { 48000, 6 }, { 48000, 2 } }, 1024 },
            { "WAV 5.1", "surround.wav", { { 48000, 6 } }, 1 },
            { "AIFF 6 channels", "surround.aiff", { { 48000, 6 } }, 1 },
        };
        return cases;
    }

    /** The tone of channel c in a part of that channel count, by the channel order of the format:
        Vorbis puts the centre between left and right in its 3- and 5- to 8-channel layouts, FLAC
        and WAV (and AIFF, as ffmpeg reads it) keep front left and right first. */
    inline double channelToneHz (const juce::String& extension, int channels, int c)
    {
        const bool centreBetween = extension == ".ogg" && (channels == 3 || (channels >= 5 && channels <= 8));
        const int right = centreBetween ? 2 : 1;
        return c == 0 ? frontLeftHz : c == right ? frontRightHz : 880.0 + 110.0 * c;
    }

    /** The block size of a FLAC file at the rate: the largest of 576 · 2^k within about 105 ms. */
    inline unsigned flacBlockSize (int rate)
    {
        unsigned size = 576;

        while (size * 2 <= (unsigned) (rate * 0.105))
            size *= 2;

        return size;
    }

    /** Writes a 16-bit FLAC file through libFLAC, block size by flacBlockSize. */
    inline bool writeFlac (const juce::File& file, int rate, int channels, int length, const SampleFunction& sample)
    {
        auto* encoder = FLAC__stream_encoder_new();

        if (encoder == nullptr)
            return false;

        bool ok = FLAC__stream_encoder_set_compression_level (encoder, 5) && FLAC__stream_encoder_set_channels (encoder, (unsigned) channels)
               && FLAC__stream_encoder_set_bits_per_sample (encoder, 16) && FLAC__stream_encoder_set_sample_rate (encoder, (unsigned) rate)
               && FLAC__stream_encoder_set_blocksize (encoder, flacBlockSize (rate))
               && FLAC__stream_encoder_init_file (encoder, file.getFullPathName().toRawUTF8(), nullptr, nullptr)
                      == FLAC__STREAM_ENCODER_INIT_STATUS_OK;

        std::vector<FLAC__int32> block;

        for (int start = 0; ok && start < length; start += 4096)
        {
            const int n = std::min (4096, length - start);
            block.resize ((size_t) (n * channels));

            for (int i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c)
                    block[(size_t) (i * channels + c)] = (FLAC__int32) std::lround (sample (c, start + i) * 32767.0f);

            ok = FLAC__stream_encoder_process_interleaved (encoder, block.data(), (unsigned) n);
        }

        ok = FLAC__stream_encoder_finish (encoder) && ok;
        FLAC__stream_encoder_delete (encoder);
        return ok;
    }

    /** The case's parts joined end to end; the returned file does not exist when writing failed. */
    inline juce::File writeLayoutCase (const TemporaryFolder& folder, const LayoutCase& c)
    {
        const auto extension = juce::File (c.fileName).getFileExtension();
        const auto file = folder.file (c.fileName);
        file.deleteFile();
        juce::MemoryBlock joined;

        for (size_t p = 0; p < c.parts.size(); ++p)
        {
            const auto part = c.parts[p];
            const auto partFile = folder.file ("part" + juce::String ((int) p) + extension);
            const auto tone = [&] (int channel, int i) {
                const auto hz = channelToneHz (extension, part.channels, channel);
                return 0.25f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / part.rate);
            };
            juce::MemoryBlock bytes;

            const auto length = (int) std::lround (layoutPartSeconds * part.rate);
            const bool written = extension == ".flac" ? writeFlac (partFile, part.rate, part.channels, length, tone)
                                                      : writeAudioFile (partFile, part.rate, part.channels, length, tone, 16);

            if (! written || ! partFile.loadFileAsData (bytes))
                return file;

            joined.append (bytes.getData(), bytes.getSize());
        }

        file.replaceWithData (joined.getData(), joined.getSize());
        return file;
    }

    /** ffmpeg's decode of the file's front left and front right channels (by the channel layout
        ffmpeg gives each part, every part brought to the first part's rate). */
    struct FfmpegFront
    {
        std::vector<float> left, right;
        double sampleRate = 0.0;
        juce::String error; // set when ffmpeg cannot be run or decoded nothing
    };

    inline FfmpegFront ffmpegFrontChannels (const juce::File& file)
    {
        FfmpegFront result;
        const auto decoded = file.getSiblingFile (file.getFileNameWithoutExtension() + "-ffmpeg-front.wav");
        juce::ChildProcess ffmpeg;
        const bool started = ffmpeg.start (juce::StringArray { "ffmpeg", "-v", "error", "-y", "-i", file.getFullPathName(), "-af",
                                                               "pan=stereo|c0=FL|c1=FR", "-c:a", "pcm_f32le", decoded.getFullPathName() });
        const auto output = started ? ffmpeg.readAllProcessOutput() : juce::String();
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (decoded.existsAsFile() ? wav.createReaderFor (decoded.createInputStream().release(), true)
                                                                                : nullptr);

        if (reader == nullptr || reader->numChannels != 2 || reader->lengthInSamples <= 0)
        {
            result.error = "ffmpeg fehlt oder decodierte nichts (scripts/install-deps.sh installiert es): " + output;
            return result;
        }

        const auto n = (int) reader->lengthInSamples;
        juce::AudioBuffer<float> buffer (2, n);
        reader->read (&buffer, 0, n, 0, true, true);
        result.left.assign (buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
        result.right.assign (buffer.getReadPointer (1), buffer.getReadPointer (1) + n);
        result.sampleRate = reader->sampleRate;
        return result;
    }

    /** The tone's frequency in the middle of part p (each part lasts layoutPartSeconds), leaving
        half a second at either end; 0 when the decode does not reach it. */
    inline double layoutPartFrequency (const std::vector<float>& x, double rate, int p)
    {
        const auto from = (int) ((p * layoutPartSeconds + 0.5) * rate);
        const auto to = (int) (((p + 1) * layoutPartSeconds - 0.5) * rate);
        return to <= (int) x.size() ? toneFrequency (x.data(), from, to, rate) : 0.0;
    }
} // namespace testing_support
