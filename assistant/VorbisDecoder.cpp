#include "assistant/AudioFileDecoder.h"

#include <vorbis/vorbisfile.h>

// Ogg Vorbis through libvorbisfile: decodes page after page until the bytes end, so a file cut
// short gives what arrived. The stream declares no length here (declaredFrames stays −1).
namespace audioFile
{
    namespace
    {
        class VorbisDecoder final : public Decoder
        {
        public:
            explicit VorbisDecoder (std::unique_ptr<juce::InputStream> source) : stream (std::move (source)) {}

            ~VorbisDecoder() override
            {
                if (opened)
                    ov_clear (&file);
            }

            bool start()
            {
                // Read as a stream, front to back: a seekable open looks for the last page first,
                // and a cut file has none it trusts.
                const ov_callbacks callbacks { readCallback, nullptr, nullptr, nullptr };
                opened = ov_open_callbacks (this, &file, nullptr, 0, callbacks) == 0;

                if (! opened)
                    return false;

                const auto* info = ov_info (&file, -1);

                if (info == nullptr || info->channels < 1 || info->rate <= 0)
                    return false;

                sampleRate = (double) info->rate;
                channels = info->channels;
                return true;
            }

            int read (float* left, float* right, int n) override
            {
                int done = 0;

                while (done < n && ! ended)
                {
                    float** pcm = nullptr;
                    int section = 0;
                    const long got = ov_read_float (&file, &pcm, n - done, &section);

                    if (got == OV_HOLE)
                        continue; // a gap in the pages: decoding goes on after it

                    if (got <= 0)
                    {
                        ended = true;
                        readFailed = got < 0;
                        break;
                    }

                    std::copy_n (pcm[0], got, left + done);
                    std::copy_n (pcm[channels > 1 ? 1 : 0], got, right + done);
                    done += (int) got;
                }

                return done;
            }

        private:
            static VorbisDecoder& self (void* data) { return *static_cast<VorbisDecoder*> (data); }

            static size_t readCallback (void* buffer, size_t size, size_t count, void* data)
            {
                const auto bytes = (int) juce::jmin<size_t> (size * count, 1 << 20);
                return (size_t) juce::jmax (0, self (data).stream->read (buffer, bytes)) / juce::jmax<size_t> (1, size);
            }

            std::unique_ptr<juce::InputStream> stream;
            OggVorbis_File file {};
            bool opened = false;
            bool ended = false;
        };
    } // namespace

    std::unique_ptr<Decoder> openOggVorbis (std::unique_ptr<juce::InputStream> stream)
    {
        auto decoder = std::make_unique<VorbisDecoder> (std::move (stream));
        return decoder->start() ? std::move (decoder) : nullptr;
    }
} // namespace audioFile
