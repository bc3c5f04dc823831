#include "processor/ReferenceAnalysis.h"

#include "dsp/LoudnessMeter.h"
#include "dsp/ThirdOctaveAnalyser.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace
{
    constexpr double lowestPlausibleRate = 1000.0;
    constexpr double highestPlausibleRate = 1000000.0;

    // A header is only a claim: a rate the analysis cannot mean, or a PCM length the file's bytes
    // cannot hold, would otherwise have the analysis read up to ten minutes of made-up silence.
    bool headerIsPlausible (const juce::AudioFormatReader& reader, const juce::File& file)
    {
        if (! std::isfinite (reader.sampleRate) || reader.sampleRate < lowestPlausibleRate || reader.sampleRate > highestPlausibleRate)
            return false;

        if (reader.numChannels < 1 || reader.lengthInSamples <= 0)
            return false;

        const auto format = reader.getFormatName();
        const bool uncompressed = format == "WAV file" || format == "AIFF file";

        if (uncompressed && reader.bitsPerSample > 0)
        {
            const auto bytesPerFrame = (juce::int64) reader.numChannels * (juce::int64) ((reader.bitsPerSample + 7) / 8);
            return reader.lengthInSamples <= file.getSize() / bytesPerFrame;
        }

        return true;
    }

    // A float file may carry NaN or infinite samples: they count as silence, as in the loudness meter,
    // so no band energy and therefore no curve value becomes non-finite.
    void silenceNonFiniteSamples (float* samples, int n)
    {
        for (int i = 0; i < n; ++i)
            if (! std::isfinite (samples[i]))
                samples[i] = 0.0f;
    }
} // namespace

std::optional<ReferenceAnalysis> analyseReferenceAudio (const juce::File& file, const std::function<bool()>& shouldStop)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    // Tries each format that claims the file in turn; the first reader wins.
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr || ! headerIsPlausible (*reader, file))
        return std::nullopt;

    const double rate = reader->sampleRate;
    auto analyser = std::make_unique<ThirdOctaveAnalyser>();
    auto meter = std::make_unique<LoudnessMeter>();
    analyser->prepare (rate);
    meter->prepare (rate);

    const auto total = std::min (reader->lengthInSamples, (juce::int64) (rate * referenceAnalysisSeconds));
    const bool mono = reader->numChannels == 1;
    juce::AudioBuffer<float> block (2, referenceReadBlockSamples);

    for (juce::int64 position = 0; position < total; position += referenceReadBlockSamples)
    {
        if (shouldStop())
            return std::nullopt;

        const int n = (int) std::min ((juce::int64) referenceReadBlockSamples, total - position);
        block.clear();
        reader->read (&block, 0, n, position, true, true);

        if (mono)
            block.copyFrom (1, 0, block, 0, 0, n);

        for (int channel = 0; channel < 2; ++channel)
            silenceNonFiniteSamples (block.getWritePointer (channel), n);

        analyser->process (block.getReadPointer (0), block.getReadPointer (1), n);
        meter->process (block.getReadPointer (0), block.getReadPointer (1), n);
    }

    ReferenceAnalysis result;
    result.curveDb = analyser->getBandLevelsDb();
    result.lufs = meter->integratedLufs;
    result.name = file.getFileName();
    return result;
}
