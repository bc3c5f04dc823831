/*
 * Brings blocks whose format may change to the stream's first format, for a reader that takes
 * frames out in order. add and addInterleaved map a block's channels into partLeft and partRight;
 * convert then either appends them to the outLeft/outRight queue directly or passes them through a
 * soxr resampler built for the block's rate, and take hands queued frames to the read template in
 * the header. Only one resampler exists at a time, and it is drained before any later frames are
 * queued, so its held-back tail keeps its place in time. start must come first, because targetRate
 * and targetChannels decide both the mapping and the conversion.
 */
#include "audiofiles/PartConformer.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>

namespace audioFile
{
    namespace
    {
        // Relative tolerance, so 44100.00001 counts as 44100: the difference of 0.00001 is below
        // 1e-9 × 44100 = 0.0000441.
        bool sameRate (double a, double b)
        {
            return std::abs (a - b) <= 1.0e-9 * b;
        }
    } // namespace

    void PartConformer::SoxrDeleter::operator() (soxr* r) const
    {
        soxr_delete (r);
    }

    PartConformer::PartConformer() = default;
    PartConformer::~PartConformer() = default;

    void PartConformer::start (double rate, int channels)
    {
        targetRate = rate;
        targetChannels = channels;
    }

    bool PartConformer::add (const float* const* channel, int channelCount, double rate, int n)
    {
        if (channelCount < 1 || n < 0)
            return false;

        // A part at the stream's rate passes whatever its value; only a rate that needs converting
        // must lie within the range. Both checks come before any buffer is touched, so a refused
        // part leaves the queue unchanged.
        if (! sameRate (rate, targetRate) && ! (rate >= lowestPartRate && rate <= highestPartRate))
            return false;

        partLeft.resize ((size_t) n);
        partRight.resize ((size_t) n);

        // A mono part goes to both sides whatever the target layout; the average is taken only
        // when a part with two or more channels meets a mono stream.
        if (channelCount == 1)
        {
            std::copy_n (channel[0], n, partLeft.data());
            std::copy_n (channel[0], n, partRight.data());
        }
        else if (targetChannels == 1)
        {
            for (int i = 0; i < n; ++i)
                partLeft[(size_t) i] = partRight[(size_t) i] = 0.5f * (channel[0][i] + channel[1][i]);
        }
        else
        {
            std::copy_n (channel[0], n, partLeft.data());
            std::copy_n (channel[1], n, partRight.data());
        }

        return convert (rate, n);
    }

    bool PartConformer::addInterleaved (const float* samples, int channelCount, double rate, int n)
    {
        if (channelCount < 1)
            return false;

        // Split into the first two channels; the mapping above then treats both forms alike.
        first.resize ((size_t) n);
        // For a mono block the second buffer stays empty; add reads only channel[0] when
        // channelCount is 1.
        second.resize ((size_t) (channelCount > 1 ? n : 0));

        for (int i = 0; i < n; ++i)
        {
            first[(size_t) i] = samples[(size_t) i * (size_t) channelCount];

            if (channelCount > 1)
                second[(size_t) i] = samples[(size_t) i * (size_t) channelCount + 1];
        }

        const float* channels[2] = { first.data(), second.data() };
        return add (channels, std::min (channelCount, 2), rate, n);
    }

    int PartConformer::take (float* left, float* right, int n)
    {
        // Example: 1000 frames queued and taken at 0; a call for 512 copies 512, and the next
        // copies the remaining 488. That reaches the end, so the queue is cleared and taken
        // resets, which keeps the vectors from growing with frames already read.
        const int count = (int) std::min<size_t> ((size_t) n, outLeft.size() - taken);
        std::copy_n (outLeft.data() + taken, count, left);
        std::copy_n (outRight.data() + taken, count, right);
        taken += (size_t) count;

        if (taken == outLeft.size())
        {
            outLeft.clear();
            outRight.clear();
            taken = 0;
        }

        return count;
    }

    void PartConformer::finish()
    {
        // The tail the resampler still holds is queued before finished is set, so read hands it
        // out before it returns 0.
        drainResampler();
        finished = true;
    }

    bool PartConformer::convert (double rate, int n)
    {
        if (sameRate (rate, targetRate))
        {
            // A part back at the stream's rate: what the converter of the part before still holds
            // comes first.
            drainResampler();
            outLeft.insert (outLeft.end(), partLeft.begin(), partLeft.begin() + n);
            outRight.insert (outRight.end(), partRight.begin(), partRight.begin() + n);
            return true;
        }

        // A new resampler is built when none exists or the rate changed. The old one is drained
        // first, so a part at 32 kHz followed by one at 22.05 kHz keeps its last samples ahead of
        // the new part's.
        if (resampler == nullptr || ! sameRate (rate, resamplerRate))
        {
            drainResampler();
            soxr_error_t error = nullptr;
            const auto io = soxr_io_spec (SOXR_FLOAT32_S, SOXR_FLOAT32_S);
            const auto quality = soxr_quality_spec (SOXR_VHQ, 0);
            const auto runtime = soxr_runtime_spec (1);
            // Two channels in split float buffers, very high quality, one thread. The conversion
            // goes from the part's rate to the stream's rate.
            resampler.reset (soxr_create (rate, targetRate, 2, &error, &io, &quality, &runtime));

            if (error != nullptr || resampler == nullptr)
            {
                // On failure the part is dropped and false is returned, which the decoders pass on
                // as the end of decoding.
                resampler.reset();
                return false;
            }

            resamplerRate = rate;
        }

        runResampler (partLeft.data(), partRight.data(), n);
        return true;
    }

    void PartConformer::drainResampler()
    {
        if (resampler == nullptr)
            return;

        // Without input, soxr gives the samples its filter still holds, then nothing.
        runResampler (nullptr, nullptr, 0);
        resampler.reset();
    }

    void PartConformer::runResampler (const float* left, const float* right, int n)
    {
        const bool draining = left == nullptr;
        // Output space per pass: the converted length plus a margin. Example: 1152 frames from 32
        // kHz to 48 kHz give 1728 + 1024 = 2752 slots. A drain call has n = 0, so it gets the
        // margin alone.
        const auto room = (size_t) std::ceil ((double) n * targetRate / resamplerRate) + 1024;
        size_t consumed = 0;

        for (;;)
        {
            const auto start = outLeft.size();
            outLeft.resize (start + room);
            outRight.resize (start + room);
            const float* in[2] = { draining ? nullptr : left + consumed, draining ? nullptr : right + consumed };
            float* out[2] = { outLeft.data() + start, outRight.data() + start };
            size_t inputDone = 0, outputDone = 0;
            const auto error = soxr_process (resampler.get(), draining ? nullptr : in, (size_t) n - consumed, &inputDone,
                                             out, room, &outputDone);
            // The queue is cut back to what soxr actually wrote, so the unused slots never reach a
            // reader.
            outLeft.resize (start + outputDone);
            outRight.resize (start + outputDone);
            consumed += inputDone;

            // Done once the input is used and the output had room to spare; an error ends the part.
            if (error != nullptr || (outputDone < room && (draining || consumed == (size_t) n)))
                break;

            // Neither input taken nor output given, so another pass would change nothing.
            if (inputDone == 0 && outputDone == 0)
                break;
        }
    }
} // namespace audioFile
