#pragma once

#include "helpers/Mp3Files.h"
#include "helpers/ReferenceFiles.h"

#include <array>
#include <cmath>
#include <vector>

// Streams that change their format midway, as a user makes them by joining two files end to end
// (`cat a.ogg b.ogg`): a chained Ogg Vorbis file whose parts differ in channel count or rate, and
// two MP3 files, one mono and one stereo. Each part carries 6 s of the same tone at amplitude 0.5,
// so a sound decode gives 12 s of one steady tone at the first part's rate (joined MP3 files a
// little more: the second file's info frame, encoder delay and padding, which ffmpeg keeps too).
namespace testing_support
{
    struct FormatChange
    {
        const char* what;
        const char* fileName;
        int firstRate, firstChannels;
        int secondRate, secondChannels;
        double toneHz;
        int frameTolerance; // one frame of the format: the length may differ from ffmpeg's by this much
    };

    constexpr double formatChangePartSeconds = 6.0;
    constexpr float formatChangeAmplitude = 0.5f;

    inline const std::vector<FormatChange>& formatChanges()
    {
        static const std::vector<FormatChange> cases {
            { "Ogg stereo then mono", "stereo-mono.ogg", 44100, 2, 44100, 1, 660.0, 1024 },
            { "Ogg mono then stereo", "mono-stereo.ogg", 44100, 1, 44100, 2, 660.0, 1024 },
            { "Ogg 48 kHz then 22.05 kHz", "48-22.ogg", 48000, 2, 22050, 2, 660.0, 1024 },
            { "MP3 mono then stereo", "mono-stereo.mp3", 44100, 1, 44100, 2, 660.0, 1152 },
            { "MP3 stereo then mono", "stereo-mono.mp3", 44100, 2, 44100, 1, 440.0, 1152 },
        };
        return cases;
    }

    /** 12 s at the first part's rate: the length of the song without the change. */
    inline int formatChangeFrames (const FormatChange& c)
    {
        return (int) std::lround (2.0 * formatChangePartSeconds * c.firstRate);
    }

    /** The frames ffmpeg decodes from the file (it brings every part to the first part's layout
        and rate, and keeps the encoder delay and padding of a joined MP3's second file as that
        file's own frames hold them); −1, with the reason in error, when ffmpeg cannot be run. */
    inline juce::int64 ffmpegFrames (const juce::File& file, juce::String& error)
    {
        const auto decoded = file.getSiblingFile (file.getFileNameWithoutExtension() + "-ffmpeg.wav");
        juce::ChildProcess ffmpeg;

        const bool started = ffmpeg.start (juce::StringArray { "ffmpeg", "-v", "error", "-y", "-i", file.getFullPathName(),
                                                               "-c:a", "pcm_f32le", decoded.getFullPathName() });
        const auto output = started ? ffmpeg.readAllProcessOutput() : juce::String();
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (decoded.existsAsFile() ? wav.createReaderFor (decoded.createInputStream().release(), true)
                                                                                : nullptr);

        if (reader == nullptr)
        {
            error = "ffmpeg fehlt oder decodierte nichts (scripts/install-deps.sh installiert es): " + output;
            return -1;
        }

        return reader->lengthInSamples;
    }

    /** Writes length frames of the case's tone at the rate in the format of the file's extension. */
    inline bool writeFormatChangeTone (const juce::File& file, const FormatChange& c, int rate, int channels, int length)
    {
        const auto tone = sine (rate, c.toneHz, formatChangeAmplitude);

        if (file.hasFileExtension ("mp3"))
            return writeMp3 (file, rate, length, [&] (int i) { return tone (0, i); }, true, channels);

        return writeAudioFile (file, rate, channels, length, tone);
    }

    /** The case's two parts joined end to end; the returned file does not exist when writing failed. */
    inline juce::File writeFormatChange (const TemporaryFolder& folder, const FormatChange& c)
    {
        const auto extension = juce::File (c.fileName).getFileExtension();
        const auto first = folder.file ("first" + extension), second = folder.file ("second" + extension);
        const auto file = folder.file (c.fileName);
        file.deleteFile();
        juce::MemoryBlock bytes, secondBytes;

        if (writeFormatChangeTone (first, c, c.firstRate, c.firstChannels, (int) std::lround (formatChangePartSeconds * c.firstRate))
            && writeFormatChangeTone (second, c, c.secondRate, c.secondChannels, (int) std::lround (formatChangePartSeconds * c.secondRate))
            && first.loadFileAsData (bytes) && second.loadFileAsData (secondBytes))
        {
            bytes.append (secondBytes.getData(), secondBytes.getSize());
            file.replaceWithData (bytes.getData(), bytes.getSize());
        }

        return file;
    }

    /** The same song without the change: 12 s of the tone in the first part's format. */
    inline juce::File writeFormatChangeTwin (const TemporaryFolder& folder, const FormatChange& c)
    {
        const auto file = folder.file (juce::String ("twin-") + c.fileName);

        if (! writeFormatChangeTone (file, c, c.firstRate, c.firstChannels, formatChangeFrames (c)))
            file.deleteFile();

        return file;
    }

    /** The tone's frequency over samples [from, to): rising zero crossings, placed between samples
        by linear interpolation, counted over the time from the first to the last. 0 when fewer
        than two crossings lie there. */
    inline double toneFrequency (const float* x, int from, int to, double rate)
    {
        double first = -1.0, last = -1.0;
        int crossings = 0;

        for (int i = std::max (1, from); i < to; ++i)
        {
            if (! (x[i - 1] < 0.0f && x[i] >= 0.0f))
                continue;

            const double at = (i - 1) + (double) -x[i - 1] / (double) (x[i] - x[i - 1]);
            first = crossings == 0 ? at : first;
            last = at;
            ++crossings;
        }

        return crossings < 2 ? 0.0 : (crossings - 1) * rate / (last - first);
    }

    /** The tone's frequency in the middle 5 s of each part of a decode at rate (0 for a part the
        decode does not reach). */
    inline std::array<double, 2> partFrequencies (const float* x, int count, double rate)
    {
        std::array<double, 2> result {};

        for (int part = 0; part < 2; ++part)
        {
            const auto from = (int) ((part * formatChangePartSeconds + 0.5) * rate);
            const auto to = (int) (((part + 1) * formatChangePartSeconds - 0.5) * rate);
            result[(size_t) part] = to <= count ? toneFrequency (x, from, to, rate) : 0.0;
        }

        return result;
    }
} // namespace testing_support
