/*
 * Prepares a reference song in stages that each poll a StopRequest between blocks. decodeFile
 * turns a file into a stereo float buffer and rejects headers that promise more than the file
 * holds. resample converts it to another rate with soxr, measure reads loudness, range and true
 * peak, and buildOverview reduces it to peak points for display. A stopped or failed stage returns
 * false or an unreadable result, so the caller discards the song.
 */
#include "assistant/ReferenceLoading.h"

#include "dsp/LoudnessMeter.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <soxr.h>

#include <cmath>
#include <memory>
#include <new>

namespace referenceLoading
{
    namespace
    {
        // These block sizes set how often each stage checks for a stop request, and how much work
        // is done between checks.
        constexpr int readBlock = 65536;
        constexpr int resampleBlock = 65536;
        constexpr int measureBlock = 8192;

        // A compressed file whose header promises more than it holds decodes as silence once its
        // bytes are used up. The decoder's look-ahead can hold at most a few million samples of
        // real digital silence, so a longer silent run after the end of the bytes means the header lies.
        constexpr int maxSilenceAfterLastByte = 1 << 22;

        struct OpenedReader
        {
            std::unique_ptr<juce::AudioFormatReader> reader;
            // Kept only to ask isExhausted, which tells whether the decoder has used up the file's
            // bytes.
            juce::InputStream* stream = nullptr; // owned by the reader
            bool uncompressed = false; // WAV or AIFF: the header's length can be checked against the file size
        };

        // Expects at least two channels of n samples each. A single non-zero sample makes the
        // block count as sound.
        bool isSilent (float* const* channels, int n)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                    if (channels[c][i] != 0.0f)
                        return false;

            return true;
        }

        // The first registered format that claims the file and can build a reader wins. Files no
        // format accepts give an OpenedReader with a null reader.
        OpenedReader openReader (const juce::File& file)
        {
            juce::AudioFormatManager formats;
            formats.registerBasicFormats();

            for (int i = 0; i < formats.getNumKnownFormats(); ++i)
            {
                auto* format = formats.getKnownFormat (i);

                if (! format->canHandleFile (file))
                    continue;

                auto stream = std::make_unique<juce::FileInputStream> (file);

                if (! stream->openedOk())
                    continue;

                // The reader owns the stream when it is created; otherwise the format deletes it.
                auto* rawStream = stream.get();

                if (auto* reader = format->createReaderFor (stream.release(), true))
                {
                    OpenedReader opened;
                    opened.reader.reset (reader);
                    opened.stream = rawStream;
                    opened.uncompressed = dynamic_cast<juce::WavAudioFormat*> (format) != nullptr
                                       || dynamic_cast<juce::AiffAudioFormat*> (format) != nullptr;
                    return opened;
                }
            }

            return {};
        }

        bool headerIsPlausible (const juce::AudioFormatReader& reader, bool uncompressed, juce::int64 fileBytes)
        {
            if (reader.lengthInSamples <= 0 || reader.numChannels < 1)
                return false;

            if (! (reader.sampleRate >= lowestFileRate && reader.sampleRate <= highestFileRate))
                return false;

            // An uncompressed file cannot hold more frames than its bytes allow.
            if (uncompressed)
            {
                // For example, stereo 16-bit audio takes 4 bytes per frame, so a 1,000,000-byte
                // file allows at most 250,000 frames. The max of 1 prevents a division by zero
                // when the bit depth is below 8.
                const auto bytesPerFrame = std::max<juce::int64> (1, (juce::int64) reader.numChannels * reader.bitsPerSample / 8);
                return reader.lengthInSamples <= fileBytes / bytesPerFrame;
            }

            return true;
        }

        DecodedFile decodeChecked (const juce::File& file, const StopRequest& shouldStop)
        {
            DecodedFile result;
            auto opened = openReader (file);

            if (opened.reader == nullptr || ! headerIsPlausible (*opened.reader, opened.uncompressed, file.getSize()))
                return result;

            auto& reader = *opened.reader;
            // The length is capped at maxSeconds of audio, and that cap also keeps the count
            // within int.
            const auto count = (int) std::min<juce::int64> (reader.lengthInSamples, (juce::int64) (reader.sampleRate * maxSeconds));

            // Compressed formats only learn their true length while decoding: the buffer starts at
            // about 20 seconds and grows with what is actually read.
            const auto firstSize = opened.uncompressed ? count : std::min (count, 1 << 20);
            auto& audio = result.audio;
            audio.setSize (2, firstSize);

            int silenceAfterLastByte = 0;

            for (int done = 0; done < count;)
            {
                if (shouldStop())
                {
                    result.stopped = true;
                    return result;
                }

                const int n = std::min (readBlock, count - done);

                // The buffer grows to twice its size plus the block, but never beyond count. For
                // example, 1,048,576 samples grow to 2,162,688 samples, and existing content is
                // kept.
                if (done + n > audio.getNumSamples())
                    audio.setSize (2, (int) std::min<juce::int64> (count, 2 * (juce::int64) audio.getNumSamples() + n), true, false, false);

                float* destination[2] = { audio.getWritePointer (0, done), audio.getWritePointer (1, done) };

                // A failed read leaves readable false, so the file counts as unreadable.
                if (! reader.read (destination, 2, done, n))
                    return result;

                if (! opened.uncompressed && opened.stream->isExhausted())
                {
                    // Any block with sound resets the count. With 65,536-sample blocks, the 65th
                    // silent block in a row passes the limit of 4,194,304 samples and rejects the
                    // file.
                    silenceAfterLastByte = isSilent (destination, n) ? silenceAfterLastByte + n : 0;

                    if (silenceAfterLastByte > maxSilenceAfterLastByte)
                        return result;
                }

                done += n;
            }

            if (audio.getNumSamples() != count)
                audio.setSize (2, count, true, false, false);

            // A mono file fills only the left channel here, so it is copied to the right to play
            // on both sides.
            if (reader.numChannels == 1)
                audio.copyFrom (1, 0, audio, 0, 0, count);

            result.sampleRate = reader.sampleRate;
            result.readable = true;
            return result;
        }

        // Lets unique_ptr free the soxr resampler on every return path of resample.
        struct SoxrDeleter
        {
            void operator() (soxr* resampler) const { soxr_delete (resampler); }
        };
    } // namespace

    juce::String unreadableFileMessage (const juce::File& file)
    {
        return file.getFileName() + ": kein lesbares Audioformat";
    }

    DecodedFile decodeFile (const juce::File& file, const StopRequest& shouldStop)
    {
        try
        {
            // An exception gives a default DecodedFile that is neither readable nor stopped.
            return decodeChecked (file, shouldStop);
        }
        catch (const std::exception&)
        {
            // A song too large for the memory at hand (std::bad_alloc) is refused like an unreadable one.
            return {};
        }
    }

    int resampledLength (int count, double ratio)
    {
        // For example, 48,001 samples going from 48 kHz to 44.1 kHz give a ratio of 0.91875, and
        // 48,000 / 0.91875 floors to 52,244. One or no sample still gives a length of 1.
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
        // Asks soxr to run on a single thread.
        const auto runtime = soxr_runtime_spec (1);
        std::unique_ptr<soxr, SoxrDeleter> resampler (soxr_create (fromRate, toRate, 2, &error, &io, &quality, &runtime));

        if (error != nullptr || resampler == nullptr)
            return false;

        int consumed = 0, produced = 0;

        // Each pass feeds at most one block and accepts as much output as is still free. The loop
        // ends when the output is full or the drained filter yields nothing more.
        while (produced < length)
        {
            if (shouldStop())
                return false;

            // Once the input is used up, a call without input drains the filter's tail.
            const int inputBlock = std::min (resampleBlock, count - consumed);
            const float* in[2] = { input.getReadPointer (0, consumed), input.getReadPointer (1, consumed) };
            float* out[2] = { output.getWritePointer (0, produced), output.getWritePointer (1, produced) };
            size_t inputDone = 0, outputDone = 0;

            error = soxr_process (resampler.get(), inputBlock > 0 ? in : nullptr, (size_t) inputBlock, &inputDone,
                                  out, (size_t) (length - produced), &outputDone);

            if (error != nullptr)
                return false;

            consumed += (int) inputDone;
            produced += (int) outputDone;

            if (inputBlock == 0 && outputDone == 0)
                break;
        }

        // Frames the resampler did not fill are zeroed, so the output always has its full computed
        // length.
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

            meter->process (audio.getReadPointer (0, start), audio.getReadPointer (1, start), std::min (measureBlock, n - start));
        }

        result.lufs = meter->integratedLufs;
        result.lra = meter->loudnessRange;
        // The linear peak becomes dBFS with a floor of -120. A peak of 0.5 gives about -6.02 dB,
        // and a peak of zero gives -120.
        result.truePeak = meter->truePeak > 0.0f ? std::max (-120.0f, 20.0f * std::log10 (meter->truePeak)) : -120.0f;
        return true;
    }

    std::vector<float> buildOverview (const juce::AudioBuffer<float>& audio)
    {
        // Every point starts at zero, so segments left empty when there are fewer samples than
        // points stay silent.
        std::vector<float> overview ((size_t) overviewPoints, 0.0f);
        const auto n = (juce::int64) audio.getNumSamples();
        const float* left = audio.getReadPointer (0);
        const float* right = audio.getReadPointer (1);

        for (juce::int64 k = 0; k < overviewPoints; ++k)
        {
            // Using 64-bit products keeps n times k from overflowing on long songs. The integer
            // bounds split the buffer so that each sample falls in exactly one segment; for
            // example, 10 samples over 4 points give the bounds 0, 2, 5, 7 and 10.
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
