/*
 * Decodes a reference song into two channels, converts it to another rate with soxr, measures its
 * loudness and reduces it to a peak overview. Each long step calls shouldStop between blocks and
 * returns early, with nothing usable, when it says true. decodeFile turns any std::exception from
 * decodeChecked, such as a failed allocation, into a refusal. Every function here takes plain
 * buffers, so the result of one step can feed the next.
 */
#include "reference/ReferenceLoading.h"

#include "audiofiles/AudioFileDecoder.h"
#include "audiofiles/RegularFile.h"
#include "dsp/LoudnessMeter.h"

#include <soxr.h>

#include <cmath>
#include <memory>
#include <new>

namespace referenceLoading
{
    namespace
    {
        constexpr int readBlock = 65536;
        constexpr int resampleBlock = 65536;
        constexpr int measureBlock = 8192;

        DecodedFile decodeChecked (const juce::File& file, const StopRequest& shouldStop)
        {
            DecodedFile result;
            auto opened = audioFile::open (file);

            if (opened.decoder == nullptr)
            {
                result.error = opened.error;
                return result;
            }

            auto& decoder = *opened.decoder;

            if (! (decoder.sampleRate >= lowestFileRate && decoder.sampleRate <= highestFileRate))
            {
                result.error = audioFile::unknownFormatMessage (file);
                return result;
            }

            // The cap in frames at the file's own rate: 44100 Hz × 720 s gives 31,752,000.
            const auto count = (int) (decoder.sampleRate * maxSeconds);

            // Memory grows with the audio actually decoded, never with what a header claims.
            auto& audio = result.audio;
            // The first allocation is the header's frame count clamped to [readBlock, count]: a
            // header claiming 0 frames still gets 65536, and one claiming hours gets only count.
            audio.setSize (2, (int) juce::jlimit<juce::int64> (readBlock, count, decoder.declaredFrames), false, false, true);
            int done = 0;

            while (done < count)
            {
                if (shouldStop())
                {
                    // A stopped decode leaves readable false and error empty, so callers can tell
                    // it from a refusal.
                    result.stopped = true;
                    return result;
                }

                const int n = std::min (readBlock, count - done);

                // The buffer grows to twice its size plus the next block, capped at count, keeping
                // what was read: 65536 becomes 196608.
                if (done + n > audio.getNumSamples())
                    audio.setSize (2, (int) std::min<juce::int64> (count, 2 * (juce::int64) audio.getNumSamples() + n), true, false, true);

                const int got = decoder.read (audio.getWritePointer (0, done), audio.getWritePointer (1, done), n);

                // End of file or a read error ends decoding; the frames read so far are kept.
                if (got <= 0)
                    break;

                done += got;
            }

            if (done == 0)
            {
                result.error = audioFile::nothingDecodedMessage (file, decoder);
                return result;
            }

            // Trims the buffer to the frames actually decoded, so trailing samples from growth
            // never count as audio.
            audio.setSize (2, done, true, false, false);
            result.sampleRate = decoder.sampleRate;
            result.readable = true;

            if (const auto note = audioFile::lengthNote (decoder); note.isNotEmpty())
                result.cutOff = regularFile::message (file, note);

            return result;
        }

        struct SoxrDeleter
        {
            void operator() (soxr* resampler) const { soxr_delete (resampler); }
        };
    } // namespace

    juce::String unreadableFileMessage (const juce::File& file)
    {
        return audioFile::unknownFormatMessage (file);
    }

    juce::String lateSongMessage (const juce::File& file)
    {
        return file.getFileName() + juce::String::fromUTF8 (": kam zu sp\xc3\xa4t, alle vier Pl\xc3\xa4tze sind belegt");
    }

    DecodedFile decodeFile (const juce::File& file, const StopRequest& shouldStop)
    {
        try
        {
            return decodeChecked (file, shouldStop);
        }
        catch (const std::exception&)
        {
            // A song too large for the memory at hand (std::bad_alloc) is refused like an unreadable one.
            DecodedFile refused;
            refused.error = unreadableFileMessage (file);
            return refused;
        }
    }

    int resampledLength (int count, double ratio)
    {
        // For count 48001 and ratio 2 this gives floor(48000 / 2) = 24000; a count of 0 or 1
        // yields a value below 1, so the result is 1.
        return std::max (1, (int) std::floor ((count - 1) / ratio));
    }

    bool resample (const juce::AudioBuffer<float>& input, double fromRate, double toRate,
                   juce::AudioBuffer<float>& output, const StopRequest& shouldStop)
    {
        const int count = input.getNumSamples();
        const int length = resampledLength (count, fromRate / toRate);
        output.setSize (2, length);

        soxr_error_t error = nullptr;
        const auto io = soxr_io_spec (SOXR_FLOAT32_S, SOXR_FLOAT32_S);
        const auto quality = soxr_quality_spec (SOXR_VHQ, 0);
        const auto runtime = soxr_runtime_spec (1);
        // Very high quality and one thread; the deleter frees the resampler on every return path.
        std::unique_ptr<soxr, SoxrDeleter> resampler (soxr_create (fromRate, toRate, 2, &error, &io, &quality, &runtime));

        if (error != nullptr || resampler == nullptr)
            return false;

        int consumed = 0, produced = 0;

        // The output space handed to soxr is only what remains of length, so it never writes past
        // the buffer.
        while (produced < length)
        {
            if (shouldStop())
                return false;

            // Once the input is used up, a call without input drains the filter's tail.
            const int inputBlock = std::min (resampleBlock, count - consumed);
            // When all input is consumed these pointers sit at the end and are replaced by nullptr
            // below.
            const float* in[2] = { input.getReadPointer (0, consumed), input.getReadPointer (1, consumed) };
            float* out[2] = { output.getWritePointer (0, produced), output.getWritePointer (1, produced) };
            size_t inputDone = 0, outputDone = 0;

            error = soxr_process (resampler.get(), inputBlock > 0 ? in : nullptr, (size_t) inputBlock, &inputDone,
                                  out, (size_t) (length - produced), &outputDone);

            if (error != nullptr)
                return false;

            consumed += (int) inputDone;
            produced += (int) outputDone;

            // No input left and no output produced means the tail is drained; stopping here avoids
            // looping forever on a short result.
            if (inputBlock == 0 && outputDone == 0)
                break;
        }

        // Samples the resampler did not fill are set to silence, so the buffer always holds length
        // defined samples.
        for (int channel = 0; channel < 2; ++channel)
            output.clear (channel, produced, length - produced);

        return true;
    }

    bool measure (const juce::AudioBuffer<float>& audio, double sampleRate, Loudness& result, const StopRequest& shouldStop)
    {
        auto meter = std::make_unique<LoudnessMeter>();
        meter->prepare (sampleRate);

        const int n = audio.getNumSamples();

        for (int start = 0; start < n; start += measureBlock)
        {
            if (shouldStop())
                return false;

            // The last block takes only the samples that remain.
            meter->process (audio.getReadPointer (0, start), audio.getReadPointer (1, start), std::min (measureBlock, n - start));
        }

        result.lufs = meter->integratedLufs;
        result.lra = meter->loudnessRange;
        // Linear true peak to dBTP, floored at −120: a peak of 0.5 gives about −6.02, and a peak
        // of 0 gives −120 without calling log10.
        result.truePeak = meter->truePeak > 0.0f ? std::max (-120.0f, 20.0f * std::log10 (meter->truePeak)) : -120.0f;
        return true;
    }

    std::vector<float> buildOverview (const juce::AudioBuffer<float>& audio)
    {
        std::vector<float> overview ((size_t) overviewPoints, 0.0f);
        const auto n = (juce::int64) audio.getNumSamples();
        const float* left = audio.getReadPointer (0);
        const float* right = audio.getReadPointer (1);

        for (juce::int64 k = 0; k < overviewPoints; ++k)
        {
            // The bounds are computed in 64 bits, since n·k can exceed the int range. With n =
            // 2400 each point covers 2 samples; with n below 1200 some segments are empty and stay
            // 0.
            const auto begin = n * k / overviewPoints;
            const auto end = n * (k + 1) / overviewPoints;
            float peak = 0.0f;

            for (auto i = begin; i < end; ++i)
                peak = std::max (peak, std::max (std::abs (left[i]), std::abs (right[i])));

            overview[(size_t) k] = peak;
        }

        return overview;
    }
} // namespace referenceLoading
