#include "audiofiles/AudioFileDecoder.h"
#include "audiofiles/PartConformer.h"

#include "audiofiles/RegularFile.h"

#include <mpg123.h>

#include <vector>

// MP3 through libmpg123: finds its way into files with or without an info header (a constant-
// bitrate file written by sox has none), decodes a cut file up to its cut, and in gapless mode
// drops the encoder delay and padding that the info header declares, so a loop has no gap. MP3
// files joined end to end may change channel count and rate from one frame to the next: each
// block is read in its own format and brought to the first frame's.
namespace audioFile
{
    namespace
    {
        struct HandleDeleter
        {
            void operator() (mpg123_handle* handle) const
            {
                mpg123_close (handle);
                mpg123_delete (handle);
            }
        };

        bool libraryReady()
        {
            static const bool ready = mpg123_init() == MPG123_OK; // a no-op since 1.27, needed before
            return ready;
        }

        class Mp3Decoder final : public Decoder
        {
        public:
            explicit Mp3Decoder (std::unique_ptr<juce::InputStream> source) : stream (std::move (source)) {}

            bool start()
            {
                const int fd = regularFile::descriptor (*stream);

                if (fd < 0 || ! libraryReady())
                    return false;

                handle.reset (mpg123_new (nullptr, nullptr));

                if (handle == nullptr)
                    return false;

                mpg123_param (handle.get(), MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0.0);

                // Float output at whatever rate and channel count the file has.
                mpg123_format_none (handle.get());
                const long* rates = nullptr;
                size_t rateCount = 0;
                mpg123_rates (&rates, &rateCount);

                for (size_t i = 0; i < rateCount; ++i)
                    mpg123_format (handle.get(), rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);

                if (mpg123_open_fd (handle.get(), fd) != MPG123_OK)
                    return false;

                long rate = 0;
                int channelCount = 0, encoding = 0;

                if (mpg123_getformat (handle.get(), &rate, &channelCount, &encoding) != MPG123_OK || rate <= 0 || channelCount < 1)
                    return false;

                sampleRate = (double) rate;
                channels = channelCount;
                partRate = sampleRate;
                partChannels = channelCount;
                parts.start (sampleRate, channels);
                interleaved.resize (4096 * 2);

                // The info header's length (delay and padding taken off). A file without one
                // gives an estimate from its size, which is no promise; the encoder delay is
                // known (not −1) only from such a header.
                const auto length = mpg123_length (handle.get());
                long delay = -1;
                double unused = 0.0;
                const bool fromHeader = mpg123_getstate (handle.get(), MPG123_ENC_DELAY, &delay, &unused) == MPG123_OK && delay >= 0;
                declaredFrames = length > 0 && fromHeader ? (juce::int64) length : -1;
                return true;
            }

            int decode (float* left, float* right, int n) override
            {
                return parts.read (left, right, n, [this] { return decodeNext(); });
            }

        private:
            bool decodeNext()
            {
                if (ended)
                    return false;

                for (;;)
                {
                    size_t bytes = 0;
                    const int result = mpg123_read (handle.get(), interleaved.data(), interleaved.size() * sizeof (float), &bytes);

                    // What came with the result is in the format before any change it announces.
                    const int frames = (int) (bytes / (sizeof (float) * (size_t) partChannels));

                    if (frames > 0 && ! parts.addInterleaved (interleaved.data(), partChannels, partRate, frames))
                        return false;

                    if (result == MPG123_NEW_FORMAT && ! readFormat())
                        return false;

                    if (result != MPG123_OK && result != MPG123_NEW_FORMAT)
                    {
                        ended = true;
                        readFailed = result != MPG123_DONE;
                        return frames > 0;
                    }

                    // A read may end on a format change or between frames with nothing produced yet.
                    if (frames > 0)
                        return true;
                }
            }

            bool readFormat()
            {
                long rate = 0;
                int channelCount = 0, encoding = 0;

                if (mpg123_getformat (handle.get(), &rate, &channelCount, &encoding) != MPG123_OK || rate <= 0 || channelCount < 1)
                    return false;

                partRate = (double) rate;
                partChannels = channelCount;
                return true;
            }

            std::unique_ptr<juce::InputStream> stream; // owns the descriptor mpg123 reads
            std::unique_ptr<mpg123_handle, HandleDeleter> handle;
            std::vector<float> interleaved;
            PartConformer parts;
            double partRate = 0.0; // the format of the frames mpg123 gives now
            int partChannels = 0;
            bool ended = false;
        };
    } // namespace

    std::unique_ptr<Decoder> openMp3 (std::unique_ptr<juce::InputStream> stream)
    {
        auto decoder = std::make_unique<Mp3Decoder> (std::move (stream));
        return decoder->start() ? std::move (decoder) : nullptr;
    }
} // namespace audioFile
