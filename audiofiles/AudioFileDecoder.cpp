#include "audiofiles/AudioFileDecoder.h"

#include "audiofiles/RegularFile.h"

#include <algorithm>
#include <cmath>

namespace audioFile
{
    void silenceNonFinite (float* samples, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            if (! std::isfinite (samples[i]))
                samples[i] = 0.0f;
    }

    const juce::StringArray& songFileExtensions()
    {
        static const juce::StringArray extensions { "wav", "aif", "aiff", "flac", "mp3", "ogg" };
        return extensions;
    }

    bool hasSongFileExtension (const juce::File& file)
    {
        return file.hasFileExtension (songFileExtensions().joinIntoString (";"));
    }

    juce::String unknownFormatMessage (const juce::File& file)
    {
        return regularFile::message (file, texts::unknownFormat());
    }

    Opened open (const juce::File& file)
    {
        using OpenFunction = std::unique_ptr<Decoder> (*) (std::unique_ptr<juce::InputStream>);
        const auto extension = file.getFileExtension().toLowerCase();
        OpenFunction openFormat = nullptr;

        if (extension == ".wav")
            openFormat = [] (std::unique_ptr<juce::InputStream> s) { return openPcm (std::move (s), false); };
        else if (extension == ".aif" || extension == ".aiff")
            openFormat = [] (std::unique_ptr<juce::InputStream> s) { return openPcm (std::move (s), true); };
        else if (extension == ".flac")
            openFormat = openFlac;
        else if (extension == ".mp3")
            openFormat = openMp3;
        else if (extension == ".ogg")
            openFormat = openOggVorbis;

        Opened opened;
        auto stream = regularFile::open (file, opened.error);

        if (stream == nullptr)
            return opened;

        // An empty song file has no format to tell, only no audio.
        if (openFormat != nullptr && stream->getTotalLength() == 0)
        {
            opened.error = regularFile::message (file, texts::noAudio());
            return opened;
        }

        if (openFormat != nullptr)
            opened.decoder = openFormat (std::move (stream));

        if (opened.decoder == nullptr)
            opened.error = unknownFormatMessage (file);

        return opened;
    }

    int Decoder::read (float* left, float* right, int n)
    {
        if (n <= 0)
            return 0;

        const int got = decode (left, right, n);
        framesRead += got;
        reachedEnd = reachedEnd || got < n;
        return got;
    }

    namespace
    {
        // "m:ss" rounded to the second, "h:mm:ss" from an hour on.
        juce::String formatDuration (double seconds)
        {
            const auto total = (juce::int64) std::llround (std::max (0.0, seconds));
            const auto twoDigits = [] (juce::int64 v) { return juce::String (v).paddedLeft ('0', 2); };

            if (total >= 3600)
                return juce::String (total / 3600) + ":" + twoDigits (total / 60 % 60) + ":" + twoDigits (total % 60);

            return juce::String (total / 60) + ":" + twoDigits (total % 60);
        }
    } // namespace

    juce::String cutOffNote (const Decoder& decoder)
    {
        if (! decoder.endedShort() || ! (decoder.sampleRate > 0.0))
            return {};

        return texts::cutOffAfter (formatDuration ((double) decoder.framesRead / decoder.sampleRate),
                                   formatDuration ((double) decoder.declaredFrames / decoder.sampleRate));
    }

    juce::String nothingDecodedMessage (const juce::File& file, const Decoder& decoder)
    {
        if (decoder.readFailed)
            return regularFile::message (file, regularFile::texts::unreadable());

        return regularFile::message (file, decoder.declaredFrames > 0 ? texts::cutOff() : texts::noAudio());
    }
} // namespace audioFile
