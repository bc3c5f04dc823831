#include "audiofiles/AudioFileDecoder.h"

#include "audiofiles/RegularFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>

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
        return decoder;
    }

} // namespace audioFile
