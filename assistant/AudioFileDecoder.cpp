/*
 * Opens an audio file for decoding by choosing a decoder from the lower-cased extension, and turns
 * each failure into a user message through regularFile. The file is opened before the format
 * matters, so a file that cannot be opened reports that error even when its extension is unknown.
 * Only after that do an empty file and an unsupported or undecodable format get their own
 * messages.
 */
#include "assistant/AudioFileDecoder.h"

#include "assistant/RegularFile.h"

#include <cmath>

namespace audioFile
{
    void silenceNonFinite (float* samples, int n) noexcept
    {
        // Replaces NaN and infinities with 0 so that later sums over the samples stay finite.
        for (int i = 0; i < n; ++i)
            if (! std::isfinite (samples[i]))
                samples[i] = 0.0f;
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

        // The captureless lambdas convert to the plain function pointer type. WAV and AIFF share
        // openPcm and differ only in the flag.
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

    juce::String nothingDecodedMessage (const juce::File& file, const Decoder& decoder)
    {
        if (decoder.readFailed)
            return regularFile::message (file, regularFile::texts::unreadable());

        // A header that declared frames but yielded none reads as cut off; otherwise the file is
        // reported as holding no audio.
        return regularFile::message (file, decoder.declaredFrames > 0 ? texts::cutOff() : texts::noAudio());
    }
} // namespace audioFile
