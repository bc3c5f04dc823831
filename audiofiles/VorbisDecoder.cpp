#include "audiofiles/AudioFileDecoder.h"
#include "audiofiles/PartConformer.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>

// Ogg Vorbis through libvorbisfile: decodes page after page until the bytes end, so a file cut
// short gives what arrived. The stream declares no length here (declaredFrames stays −1). A
// chained file (Ogg files joined end to end) may change its channel count and rate from one link
// to the next: each block is read in its own link's format and brought to the first link's. Of a
// link with more channels, front left and front right are read where Vorbis's order puts them.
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
                parts.start (sampleRate, channels);
                return true;
            }

            int decode (float* left, float* right, int n) override
            {
                return parts.read (left, right, n, [this] { return decodeNext(); });
            }

        private:
            bool decodeNext()
            {
                constexpr int block = 4096;

                for (;;)
                {
                    float** pcm = nullptr;
                    int section = 0;
                    const long got = ov_read_float (&file, &pcm, block, &section);

                    if (got == OV_HOLE)
                        continue; // a gap in the pages: decoding goes on after it

                    if (got <= 0)
                    {
                        readFailed = got < 0;
                        return false;
                    }

                    // The link these samples came from: a read never spans two links.
                    const auto* info = ov_info (&file, -1);

                    if (info == nullptr || info->channels < 1)
                        return false;

                    const float* front[2] = { pcm[0], pcm[info->channels > 1 ? frontRightChannel (info->channels) : 0] };
                    return parts.add (front, std::min (info->channels, 2), (double) info->rate, (int) got);
                }
            }

            // Vorbis puts the centre between front left and front right in its layouts of three
            // and of five to eight channels (L C R, L C R BL BR, L C R BL BR LFE, …); the
            // application chooses the order beyond eight, where the first two are taken.
            static int frontRightChannel (int channelCount)
            {
                return channelCount == 3 || (channelCount >= 5 && channelCount <= 8) ? 2 : 1;
            }

            static VorbisDecoder& self (void* data) { return *static_cast<VorbisDecoder*> (data); }

            static size_t readCallback (void* buffer, size_t size, size_t count, void* data)
            {
                const auto bytes = (int) juce::jmin<size_t> (size * count, 1 << 20);
                return (size_t) juce::jmax (0, self (data).stream->read (buffer, bytes)) / juce::jmax<size_t> (1, size);
            }

            std::unique_ptr<juce::InputStream> stream;
            OggVorbis_File file {};
            PartConformer parts;
            bool opened = false;
        };
    } // namespace

    std::unique_ptr<Decoder> openOggVorbis (std::unique_ptr<juce::InputStream> stream)
    {
        auto decoder = std::make_unique<VorbisDecoder> (std::move (stream));
        return decoder->start() ? std::move (decoder) : nullptr;
    }
} // namespace audioFile
