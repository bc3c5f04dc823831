#pragma once

#include <juce_core/juce_core.h>

#include <lame/lame.h>

#include <functional>
#include <vector>

// MP3 files written by the tests themselves with LAME: with an info header that declares the
// encoder delay and padding (as ffmpeg and most encoders write), or without one (a constant-
// bitrate stream as sox writes it).
namespace testing_support
{
    /** Writes length frames of sample (on both channels of a stereo file) at the rate as a
        192 kbit/s CBR MP3, stereo or mono. Returns whether it was written. */
    inline bool writeMp3 (const juce::File& file, int rate, int length, const std::function<float (int)>& sample, bool infoHeader,
                          int channels = 2)
    {
        lame_global_flags* lame = lame_init();

        if (lame == nullptr)
            return false;

        lame_set_in_samplerate (lame, rate);
        lame_set_out_samplerate (lame, rate);
        lame_set_num_channels (lame, channels);

        if (channels == 1)
            lame_set_mode (lame, MONO);

        lame_set_brate (lame, 192);
        lame_set_quality (lame, 2);
        lame_set_bWriteVbrTag (lame, infoHeader ? 1 : 0);

        std::vector<unsigned char> bytes;
        bool ok = lame_init_params (lame) >= 0;
        constexpr int block = 4096;
        std::vector<float> left (block);
        std::vector<unsigned char> out ((size_t) (block * 5 / 4 + 7200));

        for (int start = 0; ok && start < length; start += block)
        {
            const int n = std::min (block, length - start);

            for (int i = 0; i < n; ++i)
                left[(size_t) i] = sample (start + i);

            const int written = lame_encode_buffer_ieee_float (lame, left.data(), left.data(), n, out.data(), (int) out.size());
            ok = written >= 0;
            bytes.insert (bytes.end(), out.begin(), out.begin() + std::max (0, written));
        }

        if (ok)
        {
            const int written = lame_encode_flush (lame, out.data(), (int) out.size());
            ok = written >= 0;
            bytes.insert (bytes.end(), out.begin(), out.begin() + std::max (0, written));
        }

        if (ok && infoHeader)
        {
            // The info frame goes over the placeholder LAME left at the start.
            std::vector<unsigned char> tag (4096);
            const auto tagSize = lame_get_lametag_frame (lame, tag.data(), tag.size());
            ok = tagSize > 0 && tagSize <= bytes.size();

            if (ok)
                std::copy (tag.begin(), tag.begin() + (long) tagSize, bytes.begin());
        }

        lame_close (lame);
        return ok && file.replaceWithData (bytes.data(), bytes.size());
    }
} // namespace testing_support
