#include "audiofiles/AudioFileDecoder.h"
#include "audiofiles/PartConformer.h"

#include <FLAC/stream_decoder.h>

#include <array>
#include <utility>
#include <vector>

// FLAC through libFLAC: only frames that decode count, so a file cut short ends where its bytes
// end, a header without frames gives nothing (never the silence its length promises), and a
// stream without a length (as written to a pipe) reads to its end. Each frame is read in the
// channel count and rate its own header gives (a damaged or hostile file may change them) and
// brought to the stream's; front left and front right are a FLAC frame's first two channels.
//
// FLAC files joined end to end (`cat a.flac b.flac`): libFLAC numbers the later file's frames by
// the first file's block size, takes the jump for frames gone missing and hands over silence in
// their place, the later file's own audio included (a song at 8 kHz after one at 44.1 kHz became
// minutes of silence). A frame numbered 0 after others is where such a file begins: decoding
// goes on behind it with a fresh decoder, which numbers the frames by their own block size.
namespace audioFile
{
    namespace
    {
        class FlacDecoder final : public Decoder
        {
        public:
            explicit FlacDecoder (std::unique_ptr<juce::InputStream> source) : stream (std::move (source)) {}

            ~FlacDecoder() override
            {
                if (decoder != nullptr)
                    FLAC__stream_decoder_delete (decoder);
            }

            bool start()
            {
                if (! createDecoder() || ! FLAC__stream_decoder_process_until_end_of_metadata (decoder) || ! (sampleRate > 0.0)
                    || channels < 1)
                    return false;

                parts.start (sampleRate, channels);
                started = true;
                return true;
            }

            int decode (float* left, float* right, int n) override
            {
                return parts.read (left, right, n, [this] { return decodeNext(); });
            }

        private:
            bool createDecoder()
            {
                if (decoder != nullptr)
                    FLAC__stream_decoder_delete (decoder);

                decoder = FLAC__stream_decoder_new();
                return decoder != nullptr
                    && FLAC__stream_decoder_init_stream (decoder, readCallback, seekCallback, tellCallback, lengthCallback, eofCallback,
                                                         writeCallback, metadataCallback, errorCallback, this)
                           == FLAC__STREAM_DECODER_INIT_STATUS_OK;
            }

            bool decodeNext()
            {
                // One frame at a time; a call may end on metadata or a damaged frame without audio.
                while (! ended)
                {
                    gotFrame = false;
                    const bool ok = FLAC__stream_decoder_process_single (decoder);
                    const auto state = FLAC__stream_decoder_get_state (decoder);

                    if (! ok || state == FLAC__STREAM_DECODER_END_OF_STREAM || state >= FLAC__STREAM_DECODER_OGG_ERROR)
                    {
                        ended = true;
                        readFailed = readFailed || ! ok;
                    }

                    // The first frame of a joined file came through; the next ones come from a
                    // decoder that knows nothing of the file before.
                    if (joinedStreamFrom >= 0 && ! ended)
                    {
                        const auto position = std::exchange (joinedStreamFrom, (juce::int64) -1);
                        ended = ! stream->setPosition (position) || ! createDecoder();
                        readFailed = readFailed || ended;
                    }

                    if (gotFrame)
                        return true;
                }

                return false;
            }

            static FlacDecoder& self (void* data) { return *static_cast<FlacDecoder*> (data); }

            static FLAC__StreamDecoderReadStatus readCallback (const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* data)
            {
                const int n = self (data).stream->read (buffer, (int) juce::jmin<size_t> (*bytes, 1 << 20));
                *bytes = (size_t) juce::jmax (0, n);
                return n > 0 ? FLAC__STREAM_DECODER_READ_STATUS_CONTINUE : FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
            }

            static FLAC__StreamDecoderSeekStatus seekCallback (const FLAC__StreamDecoder*, FLAC__uint64 offset, void* data)
            {
                return self (data).stream->setPosition ((juce::int64) offset) ? FLAC__STREAM_DECODER_SEEK_STATUS_OK
                                                                               : FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
            }

            static FLAC__StreamDecoderTellStatus tellCallback (const FLAC__StreamDecoder*, FLAC__uint64* offset, void* data)
            {
                *offset = (FLAC__uint64) self (data).stream->getPosition();
                return FLAC__STREAM_DECODER_TELL_STATUS_OK;
            }

            static FLAC__StreamDecoderLengthStatus lengthCallback (const FLAC__StreamDecoder*, FLAC__uint64* length, void* data)
            {
                *length = (FLAC__uint64) self (data).stream->getTotalLength();
                return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
            }

            static FLAC__bool eofCallback (const FLAC__StreamDecoder*, void* data)
            {
                return self (data).stream->isExhausted();
            }

            static FLAC__StreamDecoderWriteStatus writeCallback (const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                                 const FLAC__int32* const buffer[], void* data)
            {
                auto& d = self (data);
                const int n = (int) frame->header.blocksize;
                const int bits = (int) frame->header.bits_per_sample;

                if (bits < 4 || bits > 32 || frame->header.channels < 1)
                    return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;

                const double scale = 1.0 / (double) (1ull << (bits - 1));
                const int count = juce::jmin (2, (int) frame->header.channels);

                for (int c = 0; c < count; ++c)
                {
                    auto& samples = d.frameSamples[(size_t) c];
                    samples.resize ((size_t) n);

                    for (int i = 0; i < n; ++i)
                        samples[(size_t) i] = (float) (buffer[c][i] * scale);
                }

                const float* samples[2] = { d.frameSamples[0].data(), d.frameSamples[1].data() };

                if (! d.parts.add (samples, count, (double) frame->header.sample_rate, n))
                    return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;

                // Where this frame ends, a joined file's frames go on.
                FLAC__uint64 end = 0;
                const bool firstOfItsFile = frame->header.number_type == FLAC__FRAME_NUMBER_TYPE_SAMPLE_NUMBER
                                         && frame->header.number.sample_number == 0;

                if (firstOfItsFile && d.framesDecoded > 0 && FLAC__stream_decoder_get_decode_position (d.decoder, &end))
                    d.joinedStreamFrom = (juce::int64) end;

                ++d.framesDecoded;
                d.gotFrame = true;
                return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
            }

            static void metadataCallback (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* data)
            {
                auto& d = self (data);

                // Only the first file's header describes the stream.
                if (metadata->type != FLAC__METADATA_TYPE_STREAMINFO || d.started)
                    return;

                const auto& info = metadata->data.stream_info;
                d.sampleRate = (double) info.sample_rate;
                d.channels = (int) info.channels;
                d.declaredFrames = info.total_samples > 0 ? (juce::int64) info.total_samples : -1;
            }

            static void errorCallback (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*)
            {
                // A damaged frame is skipped; libFLAC goes on at the next one.
            }

            std::unique_ptr<juce::InputStream> stream;
            FLAC__StreamDecoder* decoder = nullptr;
            PartConformer parts;
            std::array<std::vector<float>, 2> frameSamples; // a frame's first two channels as float
            bool gotFrame = false;
            bool ended = false;
            bool started = false;
            juce::int64 framesDecoded = 0;
            juce::int64 joinedStreamFrom = -1; // where a joined file's second frame begins; −1 when none waits
        };
    } // namespace

    std::unique_ptr<Decoder> openFlac (std::unique_ptr<juce::InputStream> stream)
    {
        auto decoder = std::make_unique<FlacDecoder> (std::move (stream));
        return decoder->start() ? std::move (decoder) : nullptr;
    }
} // namespace audioFile
