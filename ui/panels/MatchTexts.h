#pragma once

#include "dsp/BandCurve.h"
#include "ui/panels/CurvePlot.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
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

    /** The row of a reference in use, in the parts the card shows: the file's name, the note on
        a file that ended short (" (abgeschnitten, nur 0:01 von 0:15)", empty for a whole file)
        and the loudness (" · -14.8 LUFS"). Together they read as referenceRow's text. */
    struct ReferenceRowParts
    {
        juce::String name, note, loudness;

        juce::String whole() const { return name + note + loudness; }
    };

    /** The parts of the row of the reference shown under this name (as the analysis names it,
        a cut-off note included) with this loudness. */
    ReferenceRowParts referenceRowParts (const juce::String& shownName, float lufs);

    /** The parts shortened to fit the width as measured, so that what matters most stays: the
        name gives way first, shortened in its middle (its beginning and its end with the
        extension stay longest) down to a lone "…"; then the note, cut at its end; the loudness
        always stays. Parts that fit are returned as they are. */
    ReferenceRowParts fitReferenceRow (const ReferenceRowParts&, float width,
                                       const std::function<float (const juce::String&)>& measure);

    /** The whole message of a failed analysis for the lines under the reference row, and when an
        earlier reference stays in use, which one: "… kein lesbares Audioformat. In Gebrauch bleibt
        »Vorbild.wav«." Empty without a failure and while a new analysis runs. */
    juce::String referenceFailure (bool loading, bool valid, const juce::String& name, const juce::String& error);

    /** "lernt … (Song abspielen)" while learning, "gelernt" with a valid source, else
        "noch nicht gelernt". */
    Row sourceRow (bool learning, bool valid);

    /** The Match-EQ's bells the correction line draws: those with more than 0.01 dB of gain whose
        centre lies below 0.45 · sampleRate. */
    std::vector<ui::CurveBell> correctionBells (const std::atomic<float> (&gainsDb)[bandCurveSize], double sampleRate);
} // namespace match
