/*
 * Decodes FLAC into two float channels for the Decoder interface. Once openFlac has created a
 * FlacDecoder and start has succeeded, libFLAC drives a set of static callbacks. The read
 * callbacks pull bytes from the owned InputStream. The write callback turns each decoded frame
 * into one pending block of left and right floats. read then hands out that block across as many
 * calls as needed and asks libFLAC for the next frame only when the block is used up.
 */
#include "assistant/AudioFileDecoder.h"

#include <FLAC/stream_decoder.h>

#include <vector>

// FLAC through libFLAC: only frames that decode count, so a file cut short ends where its bytes
// end, a header without frames gives nothing (never the silence its length promises), and a
// stream without a length (as written to a pipe) reads to its end.
namespace audioFile
{
    namespace
    {
        // Every libFLAC callback gets this object back through the client-data pointer passed at
        // init, so the decoder must not move while libFLAC holds it.
        class FlacDecoder final : public Decoder
        {
        public:
            explicit FlacDecoder (std::unique_ptr<juce::InputStream> source) : stream (std::move (source)) {}

            ~FlacDecoder() override
            {
                if (decoder != nullptr)
                    FLAC__stream_decoder_delete (decoder);
            }

            // Must succeed before read is called. It reads all metadata up front so that
            // metadataCallback has set the rate and channel count, and a stream without a usable
            // STREAMINFO is refused.
            bool start()
            {
                decoder = FLAC__stream_decoder_new();

                if (decoder == nullptr
                    || FLAC__stream_decoder_init_stream (decoder, readCallback, seekCallback, tellCallback, lengthCallback, eofCallback,
                                                         writeCallback, metadataCallback, errorCallback, this)
                           != FLAC__STREAM_DECODER_INIT_STATUS_OK)
                    return false;

                return FLAC__stream_decoder_process_until_end_of_metadata (decoder) && sampleRate > 0.0 && channels > 0;
            }

            // Copies up to n frames into left and right. It returns fewer than n only once no
            // further frame can be decoded.
            int read (float* left, float* right, int n) override
            {
                int done = 0;

                while (done < n)
                {
                    // The current block is used up, so it is emptied before the next frame is
                    // decoded into it.
                    if (pending == taken)
                    {
                        pending = taken = 0;
                        pendingLeft.clear();
                        pendingRight.clear();

                        if (ended || ! decodeNext())
                            break;

                        // decodeNext can succeed without producing a frame, for example after a
                        // metadata block. The loop then checks pending again instead of copying
                        // from an empty block.
                        continue;
                    }

                    const int take = juce::jmin (n - done, pending - taken);
                    std::copy_n (pendingLeft.data() + taken, take, left + done);
                    std::copy_n (pendingRight.data() + taken, take, right + done);
                    taken += take;
                    done += take;
                }

                return done;
            }

        private:
            bool decodeNext()
            {
                const bool ok = FLAC__stream_decoder_process_single (decoder);
                const auto state = FLAC__stream_decoder_get_state (decoder);

                // In libFLAC's state enum, the states from OGG_ERROR onward are all failures.
                // These end decoding just as the end of the stream does.
                if (! ok || state == FLAC__STREAM_DECODER_END_OF_STREAM || state >= FLAC__STREAM_DECODER_OGG_ERROR)
                {
                    ended = true;
                    readFailed = readFailed || ! ok;
                }

                // A frame decoded in the same call that reached the end is still delivered before
                // read reports the end.
                return pending > 0 || ! ended;
            }

            static FlacDecoder& self (void* data) { return *static_cast<FlacDecoder*> (data); }

            static FLAC__StreamDecoderReadStatus readCallback (const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* data)
            {
                // A request is capped at 1 MiB so that the size fits the int that
                // InputStream::read takes.
                const int n = self (data).stream->read (buffer, (int) juce::jmin<size_t> (*bytes, 1 << 20));
                *bytes = (size_t) juce::jmax (0, n);
                // A read that yields no bytes, including a stream error, is reported as the end of
                // the stream with zero bytes.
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

                // Keeping the bit depth within 4 to 32 keeps the shift below in the range 3 to 31.
                if (bits < 4 || bits > 32 || frame->header.channels < 1)
                    return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;

                // Full scale maps to ±1. For 16-bit audio the scale is 1/32768, so a sample of
                // 16384 becomes 0.5.
                const double scale = 1.0 / (double) (1ull << (bits - 1));
                const auto* l = buffer[0];
                // A mono frame is copied to both outputs. Channels beyond the second are not read.
                const auto* r = buffer[frame->header.channels > 1 ? 1 : 0];
                d.pendingLeft.resize ((size_t) n);
                d.pendingRight.resize ((size_t) n);

                for (int i = 0; i < n; ++i)
                {
                    d.pendingLeft[(size_t) i] = (float) (l[i] * scale);
                    d.pendingRight[(size_t) i] = (float) (r[i] * scale);
                }

                d.pending = n;
                d.taken = 0;
                return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
            }

            static void metadataCallback (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* data)
            {
                if (metadata->type != FLAC__METADATA_TYPE_STREAMINFO)
                    return;

                auto& d = self (data);
                const auto& info = metadata->data.stream_info;
                d.sampleRate = (double) info.sample_rate;
                d.channels = (int) info.channels;
                // STREAMINFO stores zero when the total length is unknown, which is kept here as
                // -1.
                d.declaredFrames = info.total_samples > 0 ? (juce::int64) info.total_samples : -1;
            }

            static void errorCallback (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*)
            {
                // A damaged frame is skipped; libFLAC goes on at the next one.
            }

            // pending is the number of frames in the current block; taken is how many of them read
            // has already copied out.
            std::unique_ptr<juce::InputStream> stream;
            FLAC__StreamDecoder* decoder = nullptr;
            std::vector<float> pendingLeft, pendingRight;
            int pending = 0, taken = 0;
            bool ended = false;
        };
    } // namespace

    // Returns nullptr when libFLAC cannot be set up or the stream has no valid rate or channel
    // count. The destructor then frees the libFLAC decoder.
    std::unique_ptr<Decoder> openFlac (std::unique_ptr<juce::InputStream> stream)
    {
        auto decoder = std::make_unique<FlacDecoder> (std::move (stream));
        return decoder->start() ? std::move (decoder) : nullptr;
    }
} // namespace audioFile
