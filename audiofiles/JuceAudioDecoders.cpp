#include "audiofiles/AudioFileDecoder.h"

#include "audiofiles/RegularFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cstring>
#include <vector>

// WAV and AIFF through JUCE's readers. Of more than two channels the first two are front left
// and front right: a WAV's channels follow the bits of its channel mask, where those two are the
// lowest, and AIFF keeps them first as ffmpeg reads it.
namespace audioFile
{
    namespace
    {
        class ReaderDecoder final : public Decoder
        {
        public:
            ReaderDecoder (std::unique_ptr<juce::AudioFormatReader> opened, juce::int64 frames)
                : reader (std::move (opened)), available (frames)
            {
                sampleRate = reader->sampleRate;
                channels = (int) reader->numChannels;
            }

            int decode (float* left, float* right, int n) override
            {
                n = (int) std::min<juce::int64> (n, available - position);

                if (n <= 0)
                    return 0;

                float* destination[2] = { left, right };

                if (! reader->read (destination, 2, position, n))
                {
                    readFailed = true;
                    available = position;
                    return 0;
                }

                if (channels == 1)
                    juce::FloatVectorOperations::copy (right, left, n);

                position += n;
                return n;
            }

        private:
            std::unique_ptr<juce::AudioFormatReader> reader;
            juce::int64 available;
            juce::int64 position = 0;
        };

        // Writers that cannot go back to fill in the length (to a pipe, a stream) leave a size that
        // means "unknown" in the header: all bits set (ffmpeg) or the largest size that fits
        // (0x7ffff000, sox). Such a header promises nothing; a song whose data truly passes 2 GB
        // only goes without the note that it was cut off.
        bool isPlaceholderSize (juce::int64 dataBytes)
        {
            return dataBytes >= 0x7ffff000;
        }

        // A WAV whose writer never came back to fill in the sizes (a recorder that crashed, a
        // writer to a pipe) says 0 or 0xFFFFFFFF for its data: its audio runs to the end of the file.
        struct UnfinishedWavHeader
        {
            bool dataLengthMissing = false;
            std::vector<juce::int64> sizeFields; // offsets of the RIFF and data sizes
        };

        /** Walks the chunks before the audio data; leaves the stream at its start. */
        UnfinishedWavHeader inspectWavHeader (juce::InputStream& stream)
        {
            UnfinishedWavHeader header;
            char riff[12] {};

            if (stream.read (riff, 12) == 12 && std::memcmp (riff, "RIFF", 4) == 0 && std::memcmp (riff + 8, "WAVE", 4) == 0)
            {
                const auto fileBytes = stream.getTotalLength();
                juce::int64 position = 12;

                // Only the chunks before the data are looked at, and a header holds few.
                for (int chunk = 0; chunk < 64 && position + 8 <= fileBytes && stream.setPosition (position); ++chunk)
                {
                    char head[8] {};

                    if (stream.read (head, 8) != 8)
                        break;

                    const auto size = juce::ByteOrder::littleEndianInt (head + 4);

                    if (std::memcmp (head, "data", 4) == 0)
                    {
                        header.dataLengthMissing = size == 0 || size == 0xffffffffu;

                        if (header.dataLengthMissing)
                            header.sizeFields = { 4, position + 4 };

                        break;
                    }

                    position += 8 + (juce::int64) size + (size & 1);
                }
            }

            stream.setPosition (0);
            return header;
        }

        /** The source stream with the given 32-bit size fields read as 0xFFFFFFFF, "unknown", which
            JUCE's reader takes as running to the end of the file. */
        class UnknownSizesStream final : public juce::InputStream
        {
        public:
            UnknownSizesStream (std::unique_ptr<juce::InputStream> wrapped, std::vector<juce::int64> fields)
                : source (std::move (wrapped)), sizeFields (std::move (fields))
            {
            }

            juce::int64 getTotalLength() override { return source->getTotalLength(); }
            bool isExhausted() override { return source->isExhausted(); }
            juce::int64 getPosition() override { return source->getPosition(); }
            bool setPosition (juce::int64 position) override { return source->setPosition (position); }

            int read (void* destination, int bytes) override
            {
                const auto start = source->getPosition();
                const int got = source->read (destination, bytes);

                for (const auto field : sizeFields)
                    for (juce::int64 b = std::max (field, start); b < std::min (field + 4, start + got); ++b)
                        static_cast<char*> (destination)[b - start] = (char) 0xff;

                return got;
            }

        private:
            std::unique_ptr<juce::InputStream> source;
            std::vector<juce::int64> sizeFields;
        };

        std::unique_ptr<juce::AudioFormatReader> createReader (juce::AudioFormat& format, std::unique_ptr<juce::InputStream> stream)
        {
            // The format deletes the stream when it cannot read it; the reader owns it otherwise.
            return std::unique_ptr<juce::AudioFormatReader> (format.createReaderFor (stream.release(), true));
        }
    } // namespace

    std::unique_ptr<Decoder> openPcm (std::unique_ptr<juce::InputStream> stream, bool aiff)
    {
        auto* rawStream = stream.get();
        const auto fileBytes = stream->getTotalLength();
        const auto unfinished = aiff ? UnfinishedWavHeader() : inspectWavHeader (*stream);

        if (unfinished.dataLengthMissing)
            stream = std::make_unique<UnknownSizesStream> (std::move (stream), unfinished.sizeFields);

        juce::WavAudioFormat wav;
        juce::AiffAudioFormat aiffFormat;
        auto reader = createReader (aiff ? static_cast<juce::AudioFormat&> (aiffFormat) : wav, std::move (stream));

        if (reader == nullptr || reader->numChannels < 1 || reader->bitsPerSample < 8)
            return nullptr;

        // A header's length is a claim (a WAV written to a pipe says 0xFFFFFFFF, a file cut short
        // says what it once held): the frames are what the bytes after the start of the data hold.
        // Reading one frame moves the stream to that start, which tells where it is.
        float probe[2] {};
        float* destination[2] = { probe, probe + 1 };
        reader->read (destination, 2, 0, 1);
        const auto dataStart = regularFile::lastSeekTarget (*rawStream);
        const auto bytesPerFrame = (juce::int64) reader->numChannels * (reader->bitsPerSample / 8);
        const auto declared = reader->lengthInSamples;
        auto frames = declared;

        if (dataStart >= 0)
            frames = std::min (frames, std::max<juce::int64> (0, fileBytes - dataStart) / bytesPerFrame);

        auto decoder = std::make_unique<ReaderDecoder> (std::move (reader), frames);
        decoder->declaredFrames = isPlaceholderSize (declared * bytesPerFrame) ? -1 : declared;

        if (unfinished.dataLengthMissing && dataStart >= 0)
            decoder->unstatedLength = frames;

        return decoder;
    }

} // namespace audioFile
