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
    };

    /** "wird analysiert …" while loading; the name and "· -9.3 LUFS" of the reference in use
        (also after a later analysis failed); "keine" otherwise. */
    Row referenceRow (bool loading, bool valid, const juce::String& name, float lufs);

    /** The whole message of a failed analysis for the lines under the reference row, and when an
        earlier reference stays in use, which one: "… kein lesbares Audioformat. In Gebrauch bleibt
        »Vorbild.wav«." Empty without a failure and while a new analysis runs. */
    juce::String referenceFailure (bool loading, bool valid, const juce::String& name, const juce::String& error);

    /** Top of the block of instruction lines (blockWidth wide, centred over the plot, blockHeight
        high): preferredTop while no curve runs through it, else the nearest top up or down the
        plot that the curves leave free, so that the instructions never sit over a curve. Stays
        at preferredTop when no place is free. */
    float instructionsTop (const ui::PlotArea&, float preferredTop, float blockWidth, float blockHeight,
                           const std::vector<std::vector<juce::Point<float>>>& curves);

    /** "lernt … (Song abspielen)" while learning, "gelernt" with a valid source, else
        "noch nicht gelernt". */
    Row sourceRow (bool learning, bool valid);

    /** The Match-EQ's bells the correction line draws: those with more than 0.01 dB of gain whose
        centre lies below 0.45 · sampleRate. */
    std::vector<ui::CurveBell> correctionBells (const std::atomic<float> (&gainsDb)[bandCurveSize], double sampleRate);
} // namespace match
