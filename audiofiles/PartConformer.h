#pragma once

#include <memory>
#include <vector>

struct soxr;

namespace audioFile
{
    /** A stream may change its format midway: a chained Ogg file or MP3 files joined end to end
        carry parts with their own channel count and rate. Every part is brought to the first
        part's layout and rate, as ffmpeg decodes such a stream, so that a song keeps its length
        and pitch: a mono part plays on both sides of a stereo stream, a stereo part of a mono
        stream becomes (left + right) / 2 on both, and a part at another rate is converted to the
        first part's rate (soxr). Only the first two channels given are ever read: a decoder passes a
        part's front left and front right there.

        The decoders push each decoded block with its own format and take the converted frames
        out; adding allocates, so this runs on the decoding thread, never on the audio thread. */
    class PartConformer
    {
    public:
        PartConformer();
        ~PartConformer();

        /** The rates a part to be converted may have; a part outside them ends the stream where it begins. */
        static constexpr double lowestPartRate = 1000.0;
        static constexpr double highestPartRate = 1000000.0;

        /** The first part's format, which every part is brought to. */
        void start (double rate, int channels);

        /** Takes n frames of a part at its own rate: channel[c] holds channel c's samples for
            c < channelCount. Returns false, adding nothing, when the part has no channel or a rate
            to convert from outside lowestPartRate … highestPartRate. */
        bool add (const float* const* channel, int channelCount, double rate, int n);
        /** The same for interleaved samples (frame i, channel c at samples[i · channelCount + c]). */
        bool addInterleaved (const float* samples, int channelCount, double rate, int n);

        /** Fills up to n frames, taking converted frames first and calling decodeMore (which adds
            the next block and returns false at the end of the stream) whenever none are left.
            Returns the frames written, 0 once the stream is used up. */
        template <typename DecodeMore>
        int read (float* left, float* right, int n, DecodeMore&& decodeMore)
        {
            int done = 0;

            while (done < n)
            {
                const int got = take (left + done, right + done, n - done);
                done += got;

                if (got > 0)
                    continue;

                if (finished)
                    break;

                if (! decodeMore())
                    finish();
            }

            return done;
        }

    private:
        struct SoxrDeleter
        {
            void operator() (soxr* resampler) const;
        };

        int take (float* left, float* right, int n);
        void finish();
        bool convert (double rate, int n);
        void drainResampler();
        void runResampler (const float* left, const float* right, int n);

        double targetRate = 0.0;
        int targetChannels = 0;
        std::vector<float> partLeft, partRight; // the block at its part's rate, in the stream's layout
        std::vector<float> outLeft, outRight;   // converted frames not yet taken
        std::vector<float> first, second;       // an interleaved block's first two channels
        size_t taken = 0;
        bool finished = false;
        std::unique_ptr<soxr, SoxrDeleter> resampler;
        double resamplerRate = 0.0;
    };
} // namespace audioFile
