/*
 * Measures a reference audio file by decoding it block by block into one two-channel buffer and
 * passing every block to a third-octave analyser and a loudness meter, both prepared at the file's
 * rate. Reading ends at the time limit, at the first read that yields no samples, or when
 * shouldStop returns true. The result takes the analyser's band levels, the meter's integrated
 * loudness and a name built from the file name and the decoder's length note.
 */
#include "processor/ReferenceAnalysis.h"

#include "audiofiles/AudioFileDecoder.h"
#include "dsp/LoudnessMeter.h"
#include "dsp/ThirdOctaveAnalyser.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace
{
    constexpr double lowestPlausibleRate = 1000.0;
    constexpr double highestPlausibleRate = 1000000.0;
} // namespace

std::optional<ReferenceAnalysis> analyseReferenceAudio (const juce::File& file, const std::function<bool()>& shouldStop,
                                                        juce::String* error)
{
    // Every refusal goes through here, so the message reaches error only when the caller passed
    // one; the caller gets an empty optional in both cases.
    const auto refuse = [error] (const juce::String& message) {
        if (error != nullptr)
            *error = message;

        return std::nullopt;
    };

    auto opened = audioFile::open (file);

    if (opened.decoder == nullptr)
        return refuse (opened.error);

    auto& decoder = *opened.decoder;
    const double rate = decoder.sampleRate;

    // A rate the analysis cannot mean would have it measure made-up filters.
    if (! std::isfinite (rate) || rate < lowestPlausibleRate || rate > highestPlausibleRate)
        return refuse (audioFile::unknownFormatMessage (file));

    auto analyser = std::make_unique<ThirdOctaveAnalyser>();
    auto meter = std::make_unique<LoudnessMeter>();
    analyser->prepare (rate);
    meter->prepare (rate);

    // Memory stays at one block whatever the header claims; a file cut short is measured up to its cut.
    const auto total = (juce::int64) (rate * referenceAnalysisSeconds);
    juce::AudioBuffer<float> block (2, referenceReadBlockSamples);
    juce::int64 position = 0;

    while (position < total)
    {
        // A stop returns nothing without writing error, unlike the refusals.
        if (shouldStop())
            return std::nullopt;

        auto* left = block.getWritePointer (0);
        auto* right = block.getWritePointer (1);
        // Each read asks for a full block or whatever remains up to total, whichever is smaller; a
        // shorter read simply advances position by less.
        const int n = decoder.read (left, right, (int) std::min ((juce::int64) referenceReadBlockSamples, total - position));

        // A zero or negative count ends the loop, so a file cut short is measured up to where it
        // stopped decoding.
        if (n <= 0)
            break;

        audioFile::silenceNonFinite (left, n);
        audioFile::silenceNonFinite (right, n);
        analyser->process (left, right, n);
        meter->process (left, right, n);
        position += n;
    }

    // position is still 0 only when the first read already gave nothing, and that is refused
    // rather than reported as a silent measurement.
    if (position == 0)
        return refuse (audioFile::nothingDecodedMessage (file, decoder));

    ReferenceAnalysis result;
    result.curveDb = analyser->getBandLevelsDb();
    result.lufs = meter->integratedLufs;
    result.name = audioFile::texts::nameWithNote (file.getFileName(), audioFile::lengthNote (decoder));
    return result;
}
