/*
 * Works out the target-curve overlay's layout and texts as free functions that take the list
 * card's bounds and counts and return rectangles, indices, flags or strings, keeping no state of
 * their own. The row functions build on one another: curveRowBounds places a row, visibleCurveRows
 * counts how many fit above the progress bar, and clampFirstRow, firstRowShowing and curveAt keep
 * the scroll offset and hit tests within those drawn rows. The rest turns the builder's state and
 * measured values into button states, progress and level texts, and the messages the overlay
 * shows.
 */
#include "ui/overlays/CurveOverlayLogic.h"
#include "processor/GermanText.h"

#include "audiofiles/AudioFileDecoder.h"

#include <algorithm>

namespace ui::curves
{
    namespace
    {

        // The rows stop this far above the card's bottom, where the progress bar, its line and the
        // buttons begin: six rows at the fixed size, so a seventh never runs under the progress bar.
        constexpr float rowsEndAboveBottom = 160.0f;
    } // namespace

    // Rows are 40 units high on a 44-unit pitch, starting 34 units below the card's top and inset
    // 12 units on each side: row 2 spans 122 to 162 below the top.
    juce::Rectangle<float> curveRowBounds (juce::Rectangle<float> listBounds, int i)
    {
        return { listBounds.getX() + 12.0f, listBounds.getY() + 34.0f + 44.0f * (float) i, listBounds.getWidth() - 24.0f, 40.0f };
    }

    // The track is 16 units high from 150 above the card's bottom, so it ends 134 above it, below
    // the 160-unit limit the rows stop at.
    juce::Rectangle<float> progressTrackBounds (juce::Rectangle<float> listBounds)
    {
        return { listBounds.getX() + 12.0f, listBounds.getBottom() - 150.0f, listBounds.getWidth() - 24.0f, 16.0f };
    }

    int visibleCurveRows (juce::Rectangle<float> listBounds)
    {
        int rows = 0;

        // Counts rows while the next one would end strictly above the limit: for a card 480 high
        // the limit lies 320 below its top, row 5 ends at 74 + 5 × 44 = 294 and row 6 at 338, so
        // six rows fit; a card 234 high or less gets none.
        while (listBounds.getBottom() - rowsEndAboveBottom > curveRowBounds (listBounds, rows).getBottom())
            ++rows;

        return rows;
    }

    int clampFirstRow (juce::Rectangle<float> listBounds, int firstRow, int count)
    {
        // For 10 curves and six drawn rows the first row stays within 0 … 4, so 7 becomes 4 and −1
        // becomes 0; with fewer curves than rows it is always 0.
        return juce::jlimit (0, juce::jmax (0, count - visibleCurveRows (listBounds)), firstRow);
    }

    int firstRowShowing (juce::Rectangle<float> listBounds, int firstRow, int count, int shown)
    {
        const int rows = visibleCurveRows (listBounds);

        // Scrolls only when the shown curve lies outside the drawn rows: with six rows, first row
        // 0 and curve 8 shown, the first row becomes 8 − 6 + 1 = 3, so the curve takes the last
        // row; curve 2 shown with first row 4 becomes the first row itself. With no drawn rows the
        // first row is only clamped.
        if (shown >= 0 && rows > 0)
        {
            if (shown < firstRow)
                firstRow = shown;
            else if (shown >= firstRow + rows)
                firstRow = shown - rows + 1;
        }

        return clampFirstRow (listBounds, firstRow, count);
    }

    int curveAt (juce::Rectangle<float> listBounds, juce::Point<float> position, int firstRow, int count)
    {
        const int rows = visibleCurveRows (listBounds);

        // Stops at the last curve, so the empty rows below a short list return −1 like any
        // position outside the rows.
        for (int row = 0; row < rows && firstRow + row < count; ++row)
            if (curveRowBounds (listBounds, row).contains (position))
                return firstRow + row;

        return -1;
    }

    void sortSongsForList (std::vector<targets::Song>& songs)
    {
        std::sort (songs.begin(), songs.end(), [] (const targets::Song& a, const targets::Song& b)
                   {
                       const int byName = a.name.compareNatural (b.name);
                       // The path decides between songs of equal name, so their order does not
                       // depend on the order std::sort met them in.
                       return byName != 0 ? byName < 0 : a.path.compareNatural (b.path) < 0;
                   });
    }

    // While a build runs, only the cancel button applies, and it greys out once a stop was asked
    // for; using a curve needs a loaded curve with at least one song, deleting needs only a loaded
    // curve.
    ButtonStates buttonStates (bool running, bool cancelRequested, bool curveLoaded, int songCount)
    {
        ButtonStates states;
        states.learnEnabled = ! running;
        states.cancelVisible = running;
        states.cancelEnabled = running && ! cancelRequested;
        states.useEnabled = curveLoaded && songCount > 0 && ! running;
        states.deleteEnabled = curveLoaded && ! running;
        return states;
    }

    juce::String progressText (int processed, int total, const juce::String& fileName)
    {
        if (total < 1)
            return utf8 ("Suche Audiodateien \xe2\x80\xa6");

        // After the last file the thread still aggregates and saves: that is the last file's step.
        const int current = juce::jlimit (1, total, processed + 1);
        // With 12 songs, 0 processed reads "1 / 12", and 12 processed stays at "12 / 12" while the
        // curve is aggregated and saved.
        return "Analysiere " + juce::String (current) + " / " + juce::String (total) + ": " + fileName;
    }

    float progressFraction (int processed, int total)
    {
        // 3 of 12 processed fills a quarter of the track; a processed count above the total still
        // fills it only once.
        return total < 1 ? 0.0f : juce::jlimit (0.0f, 1.0f, (float) processed / (float) total);
    }

    juce::String levelText (float db, bool withPlus)
    {
        // Written as a negated comparison so that NaN, which fails every comparison, shows the
        // dash just as a level at or below −69.9 does; with withPlus, 0.0 reads "+0.0" and −3.04
        // reads "-3.0".
        if (! (db > -69.9f))
            return utf8 ("\xe2\x80\x93");

        return (withPlus && db >= 0.0f ? "+" : "") + juce::String (db, 1);
    }

    juce::String learnTooltip (const juce::StringArray& readableFormats)
    {
        return utf8 ("Einen Ordner mit fertig gemasterten Songs w\xc3\xa4hlen, die so klingen, wie du es magst (")
               + readableFormats.joinIntoString (", ") + utf8 ("; auch Unterordner, bis 200 Dateien)");
    }

    juce::String learnedCurveBaseName (const juce::File& folderOrSong)
    {
        // A source whose extension is a song extension loses it; anything else, a folder included,
        // keeps its whole name, so a folder "Album.v2" names its curve "Album.v2".
        return audioFile::hasSongFileExtension (folderOrSong) ? folderOrSong.getFileNameWithoutExtension() : folderOrSong.getFileName();
    }

    namespace texts
    {
        juce::String useAsTargetDone (const juce::String& name, float lufs)
        {
            return utf8 ("\xc2\xbb") + name
                   + utf8 ("\xc2\xab ist jetzt das Klangziel von Assistent und Tonbalance. F\xc3\xbcr die Lautheit im Assistenten "
                           "\xc2\xbbWie eigene Zielkurve\xc2\xab w\xc3\xa4hlen (Median ")
                   + juce::String (lufs, 1) + " LUFS).";
        }

        juce::String deleted (const juce::String& name)
        {
            return utf8 ("\xc2\xbb") + name + utf8 ("\xc2\xab gel\xc3\xb6scht (im Projekt bleibt eine verwendete Kurve erhalten).");
        }

        juce::String deleteFailed (const juce::String& name)
        {
            return utf8 ("\xc2\xbb") + name + utf8 ("\xc2\xab konnte nicht gel\xc3\xb6scht werden.");
        }

        juce::String saveFailed (const juce::String& name)
        {
            return utf8 ("Die Auswahl der Songs von \xc2\xbb") + name + utf8 ("\xc2\xab konnte nicht gespeichert werden.");
        }

        juce::String silentFiles (const juce::StringArray& fileNames)
        {
            // Five files name the first three and add " und 2 weitere"; a single file gets the
            // singular words at both ends of the text.
            constexpr int named = 3;
            juce::StringArray quoted;

            for (int i = 0; i < std::min (named, fileNames.size()); ++i)
                quoted.add (utf8 ("\xc2\xbb") + fileNames[i] + utf8 ("\xc2\xab"));

            auto text = (fileNames.size() == 1 ? juce::String ("Die Kurvendatei ") : juce::String ("Die Kurvendateien "))
                        + quoted.joinIntoString (", ");

            if (fileNames.size() > named)
                text << " und " << (fileNames.size() - named) << " weitere";

            return text + (fileNames.size() == 1 ? utf8 (" antwortet nicht (Netzlaufwerk?) und fehlt in der Liste.")
                                                 : utf8 (" antworten nicht (Netzlaufwerk?) und fehlen in der Liste."));
        }
    } // namespace texts
} // namespace ui::curves
