#pragma once

#include "dsp/BandCurve.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>

// The measurement of a Match-EQ reference file: its long-term third-octave curve and integrated
// loudness over the first ten minutes, a mono file counted on both channels.
struct ReferenceAnalysis
{
    BandCurve curveDb {};       // third-octave levels, dB; −140 where nothing was measured
    float lufs = -120.0f;       // integrated loudness, LUFS
    juce::String name;          // the file name with its extension, and in brackets the cut-off
                                // note of a file that ended before its header's length
};

constexpr double referenceAnalysisSeconds = 600.0;
constexpr int referenceReadBlockSamples = 32768;

/** Reads and measures the file on the calling (worker) thread, as far as it decodes: a file cut
    short is measured up to its cut, whatever its header promised, and its name says so. Returns
    nothing, with the German reason in error when given, for what is not a regular file (refused
    before it is opened), a file that cannot be opened, that no decoder reads, with a rate outside
    1 kHz … 1 MHz or that gives no samples; returns nothing too when shouldStop turns true: it is
    asked between read blocks, so a stop ends the work within one block. Memory stays at one block
    whatever the header claims. */
std::optional<ReferenceAnalysis> analyseReferenceAudio (const juce::File& file, const std::function<bool()>& shouldStop,
                                                        juce::String* error = nullptr);
