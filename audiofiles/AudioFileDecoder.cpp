/*
 * Picks a song file's decoder by its extension, opens the file through regularFile and reports why
 * opening fails. It also wraps every format's decode with the frame count and end-of-stream
 * bookkeeping. The songFormats table is the one source for both the extension list and the name
 * list, and both lists are built once, on first use. The decoder is chosen before any byte is
 * read, so a file with an unknown extension gets the unknown-format message. After decoding,
 * lengthNote and nothingDecodedMessage turn the decoder's counters into the texts shown beside the
 * file.
 */
#include "audiofiles/AudioFileDecoder.h"

#include "audiofiles/RegularFile.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace audioFile
{
    void silenceNonFinite (float* samples, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            if (! std::isfinite (samples[i]))
                samples[i] = 0.0f;
    }

    namespace
    {
        using OpenFunction = std::unique_ptr<Decoder> (*) (std::unique_ptr<juce::InputStream>);

        // WAV and AIFF share openPcm, and the flag selects JUCE's AIFF reader in place of the WAV
        // reader.
        std::unique_ptr<Decoder> openWav (std::unique_ptr<juce::InputStream> stream) { return openPcm (std::move (stream), false); }
        std::unique_ptr<Decoder> openAiff (std::unique_ptr<juce::InputStream> stream) { return openPcm (std::move (stream), true); }

        // The song formats: the name users know them by, their extensions and their decoder.
        struct SongFormat
        {
            const char* name;
            juce::StringArray extensions;
            OpenFunction open;
        };

        const std::vector<SongFormat>& songFormats()
        {
            // The order of this table is the order of songFileExtensions and songFormatNames, and
            // the function-local static builds it only once.
            static const std::vector<SongFormat> formats {
                { "WAV", { "wav" }, openWav },
                { "AIFF", { "aif", "aiff", "aifc" }, openAiff },
                { "FLAC", { "flac" }, openFlac },
                { "MP3", { "mp3" }, openMp3 },
                { "OGG", { "ogg" }, openOggVorbis },
            };
            return formats;
        }

        OpenFunction decoderFor (const juce::File& file)
        {
            // getFileExtension keeps the dot, so ".wav" becomes "wav". The match ignores letter
            // case, so "SONG.FLAC" gets openFlac, and a name without an extension matches nothing.
            const auto extension = file.getFileExtension().substring (1);

            for (const auto& format : songFormats())
                if (format.extensions.contains (extension, true))
                    return format.open;

            return nullptr;
        }

        struct SongFormatLists
        {
            juce::StringArray extensions, names;
        };

        const SongFormatLists& songFormatLists()
        {
            // Built in table order: seven extensions (wav, aif, aiff, aifc, flac, mp3, ogg) and
            // five names.
            static const SongFormatLists lists = [] {
                SongFormatLists all;

                for (const auto& format : songFormats())
                {
                    all.extensions.addArray (format.extensions);
                    all.names.add (format.name);
                }

                return all;
            }();
            return lists;
        }
    } // namespace

    const juce::StringArray& songFileExtensions()
    {
        return songFormatLists().extensions;
    }

    const juce::StringArray& songFormatNames()
    {
        return songFormatLists().names;
    }

    bool hasSongFileExtension (const juce::File& file)
    {
        // hasFileExtension takes a semicolon-separated list, which is why the list is joined
        // first: "wav;aif;aiff;aifc;flac;mp3;ogg".
        return file.hasFileExtension (songFileExtensions().joinIntoString (";"));
    }

    juce::String unknownFormatMessage (const juce::File& file)
    {
        return regularFile::message (file, texts::unknownFormat());
    }

    Opened open (const juce::File& file)
    {
        const auto openFormat = decoderFor (file);
        Opened opened;
        auto stream = regularFile::open (file, opened.error);

        // When no stream comes back, opened is returned with whatever reason regularFile::open
        // wrote into opened.error.
        if (stream == nullptr)
            return opened;

        // An empty song file has no format to tell, only no audio.
        if (openFormat != nullptr && stream->getTotalLength() == 0)
        {
            opened.error = regularFile::message (file, texts::noAudio());
            return opened;
        }

        // An unknown extension never reaches a decoder, and a decoder that rejects the stream
        // leaves decoder null, so both cases end in the same unknown-format message.
        if (openFormat != nullptr)
            opened.decoder = openFormat (std::move (stream));

        if (opened.decoder == nullptr)
            opened.error = unknownFormatMessage (file);

        return opened;
    }

    int Decoder::read (float* left, float* right, int n)
    {
        // A negative n would otherwise set reachedEnd, because got of 0 is less than -5.
        if (n <= 0)
            return 0;

        const int got = decode (left, right, n);
        framesRead += got;
        // The end stays marked once a read comes back short, since decoders return fewer than n
        // only at the end. Asking for 4096 and getting 1000 sets it, and endedShort needs that
        // before it compares framesRead with declaredFrames.
        reachedEnd = reachedEnd || got < n;
        return got;
    }

    namespace
    {
        // "m:ss" rounded to the second, "h:mm:ss" from an hour on.
        juce::String formatDuration (double seconds)
        {
            // Rounds to whole seconds and treats negatives as zero: 59.6 s gives "1:00", and 3725
            // s gives "1:02:05".
            const auto total = (juce::int64) std::llround (std::max (0.0, seconds));
            const auto twoDigits = [] (juce::int64 v) { return juce::String (v).paddedLeft ('0', 2); };

            if (total >= 3600)
                return juce::String (total / 3600) + ":" + twoDigits (total / 60 % 60) + ":" + twoDigits (total % 60);

            return juce::String (total / 60) + ":" + twoDigits (total % 60);
        }
    } // namespace

    juce::String lengthNote (const Decoder& decoder)
    {
        // The negated comparison also rejects a NaN rate, as well as the default 0, so no division
        // below uses it.
        if (! (decoder.sampleRate > 0.0))
            return {};

        // At 44100 Hz, 44100 frames read of 661500 declared gives "abgeschnitten, nur 0:01 von
        // 0:15".
        if (decoder.endedShort())
            return texts::cutOffAfter (formatDuration ((double) decoder.framesRead / decoder.sampleRate),
                                       formatDuration ((double) decoder.declaredFrames / decoder.sampleRate));

        // This is reached only when the stream did not end short, and unstatedLength stays -1
        // unless a decoder set it.
        if (decoder.unstatedLength > 0)
            return texts::noLengthStated (formatDuration ((double) decoder.unstatedLength / decoder.sampleRate));

        return {};
    }

    juce::String nothingDecodedMessage (const juce::File& file, const Decoder& decoder)
    {
        // A read error takes precedence over the header. Otherwise, a positive declaredFrames
        // means the header promised audio that never came.
        if (decoder.readFailed)
            return regularFile::message (file, regularFile::texts::unreadable());

        return regularFile::message (file, decoder.declaredFrames > 0 ? texts::cutOff() : texts::noAudio());
    }
} // namespace audioFile
