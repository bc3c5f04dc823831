#pragma once

#include "dsp/BandCurve.h"
#include "ui/panels/CurvePlot.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <vector>

// What the Match panel shows and accepts, free of any component: the texts of the learn button
// and the two value rows, the reference dialog's start folder and file patterns, and which of the
// Match-EQ's bells the correction line draws.
namespace match
{
    /** The extensions a reference may have, lower case. */
    juce::StringArray referenceExtensions();

    /** Wildcards for the dialog: every extension in every mix of upper and lower case ("*.wav;
        *.waV; … *.WAV; …"), since the file filter compares case-sensitively where file names are. */
    juce::String referenceFilePatterns();

    /** The user's music folder when it exists, else the home folder. Asks the file system: call
        it on a worker. */
    juce::File referenceStartFolder();

    /** True when the dialog gave a file. Whether it still is one the analysis finds out on its
        worker, and says so: asked on the message thread, the question would hold it while a
        share does not answer. */
    bool isChosenReference (const juce::File&);

    /** "Lernen beenden" while the processor learns, "Quelle lernen" otherwise. */
    juce::String learnButtonText (bool learning);

    /** A value row: its text and whether it is shown bright (white) or muted. */
    struct Row
    {
        juce::String text;
        bool bright = false;
        bool error = false; // drawn in the warning colour
    };

    /** "wird analysiert …" while loading; the last analysis's error when it failed; the name and
        "· -9.3 LUFS" of a valid reference; "keine" otherwise. */
    Row referenceRow (bool loading, bool valid, const juce::String& name, float lufs, const juce::String& error);

    /** "lernt … (Song abspielen)" while learning, "gelernt" with a valid source, else
        "noch nicht gelernt". */
    Row sourceRow (bool learning, bool valid);

    /** The Match-EQ's bells the correction line draws: those with more than 0.01 dB of gain whose
        centre lies below 0.45 · sampleRate. */
    std::vector<ui::CurveBell> correctionBells (const std::atomic<float> (&gainsDb)[bandCurveSize], double sampleRate);
} // namespace match
