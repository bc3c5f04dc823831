#pragma once

#include "assistant/TargetCurve.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

// What the target-curve overlay decides without drawing: where the saved curves' rows sit and
// which of them are drawn (and so clickable), which buttons apply, the progress line and the
// texts. Pure functions, tested as tables.
namespace ui::curves
{
    /** The row of the i-th drawn saved curve inside the left card. */
    juce::Rectangle<float> curveRowBounds (juce::Rectangle<float> listBounds, int i);

    /** The progress bar's track; its text line follows 18 units lower, above the learn button. */
    juce::Rectangle<float> progressTrackBounds (juce::Rectangle<float> listBounds);

    /** How many rows fit above the progress bar and the buttons (six at the fixed size). */
    int visibleCurveRows (juce::Rectangle<float> listBounds);

    /** The first row that may be shown for `count` curves: firstRow clamped to 0 … count − visible rows. */
    int clampFirstRow (juce::Rectangle<float> listBounds, int firstRow, int count);

    /** The first row that keeps `shown` among the drawn rows while moving as little as possible
        from firstRow; firstRow (clamped) when shown is negative. */
    int firstRowShowing (juce::Rectangle<float> listBounds, int firstRow, int count, int shown);

    /** The curve index (firstRow + drawn row) under the position, or −1 where no row is drawn. */
    int curveAt (juce::Rectangle<float> listBounds, juce::Point<float> position, int firstRow, int count);

    /** Puts a curve's songs in the order the list shows them: natural order of their names,
        ignoring case, as the saved curves are listed (song2 before song10); songs of the same name
        by their paths. Curves learned before the songs were collected in this order keep their
        own in the file. */
    void sortSongsForList (std::vector<targets::Song>& songs);

    /** Which buttons apply. */
    struct ButtonStates
    {
        bool learnEnabled = false;
        bool cancelVisible = false;
        bool cancelEnabled = false; // false once a stop was requested
        bool useEnabled = false;
        bool deleteEnabled = false;
    };

    ButtonStates buttonStates (bool running, bool cancelRequested, bool curveLoaded, int songCount);

    /** "Analysiere k / n: file" with k = processed + 1, never above n; "Suche Audiodateien …"
        while the songs are still being counted (total below 1). */
    juce::String progressText (int processed, int total, const juce::String& fileName);

    /** The bar's share of the track: processed / total within 0 … 1, 0 while total is below 1. */
    float progressFraction (int processed, int total);

    /** A level with one decimal, "+" before positive values when asked; "–" at or below −69.9
        (a song without side signal measures some −270 dB side-to-mid). */
    juce::String levelText (float db, bool withPlus = false);

    /** The learn button's tooltip, naming the given song formats (the decoders', audioFile::songFormatNames). */
    juce::String learnTooltip (const juce::StringArray& readableFormats);

    /** The name a curve learnt from the source asks for: a folder's name, a song's name without
        its extension. Told apart by the name alone (the extensions of the songs the builder
        reads), so that nothing is asked of a share that may not answer. */
    juce::String learnedCurveBaseName (const juce::File& folderOrSong);

    namespace texts
    {
        juce::String useAsTargetDone (const juce::String& name, float lufs);
        juce::String deleted (const juce::String& name);
        juce::String deleteFailed (const juce::String& name);
        juce::String saveFailed (const juce::String& name);
        /** Names the curve files that gave no answer (at most three, then "und N weitere"). */
        juce::String silentFiles (const juce::StringArray& fileNames);
    } // namespace texts
} // namespace ui::curves
