/*
 * Tests the curve overlay's pure layout and text logic against the fixed left-card rectangle
 * below. It covers row geometry and hit testing with scrolling, clamping of the first row so the
 * shown curve stays visible, and which buttons the learning thread's state enables. It also covers
 * the progress text and fraction, level formatting, status texts, natural-order song sorting, and
 * how a learned curve is named from its path.
 */
#include "ui/overlays/CurveOverlayLogic.h"
#include "processor/GermanText.h"
#include "audiofiles/AudioFileDecoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace curves = ui::curves;

namespace
{
    // The left card at the editor's fixed size: overlay 1100 × 656, card at (60, 18).
    const juce::Rectangle<float> list { 86.0f, 94.0f, 270.0f, 480.0f };

} // namespace

TEST (CurveOverlayLogic, SixRowsAreDrawnAboveTheProgressBarItsLineAndTheButtons)
{
    // Rows start 12 in from the card's left edge (x 98, width 246 = 270 − 24) and 34 below its top
    // (y 128). Each is 40 high on a 44 pitch, so row 5 starts at 128 + 5·44 = 348. A card 100 high
    // fits no row.
    EXPECT_EQ (curves::visibleCurveRows (list), 6);
    EXPECT_EQ (curves::curveRowBounds (list, 0), juce::Rectangle<float> (98.0f, 128.0f, 246.0f, 40.0f));
    EXPECT_EQ (curves::curveRowBounds (list, 5), juce::Rectangle<float> (98.0f, 348.0f, 246.0f, 40.0f));
    EXPECT_EQ (curves::visibleCurveRows (list.withHeight (100.0f)), 0);

    // Rows, track, its text line (18 lower, 16 high) and the learn button (bottom − 112) never overlap.
    const auto track = curves::progressTrackBounds (list);
    EXPECT_EQ (track, juce::Rectangle<float> (98.0f, 424.0f, 246.0f, 16.0f));
    EXPECT_LT (curves::curveRowBounds (list, 5).getBottom(), track.getY());
    // The track starts at 424, and its text line ends at 424 + 18 + 16 = 458. That stays at or
    // above the learn button at 574 − 112 = 462.
    EXPECT_LE (track.getY() + 18.0f + 16.0f, list.getBottom() - 112.0f);
}

TEST (CurveOverlayLogic, OnlyDrawnRowsAreHitWithTenCurves)
{
    // y of the middle of drawn row k is 148 + 44 k; the progress bar starts at 424, its line at
    // 442, the learn button at 462, "Als Klangziel verwenden" at 498, "Löschen" at 532.
    struct Case { float x, y; int firstRow, count, expected; const char* what; };
    // 412 is the centre of a seventh row (148 + 6·44), which is never drawn. 170 falls in the gap
    // between row 0 (128–168) and row 1 (172–212). x 92 lies left of the rows at 98. With
    // `firstRow` 4, drawn row k hits curve 4 + k. With three curves, row 3's centre at 280 hits
    // nothing.
    const Case cases[] = {
        { 150.0f, 148.0f, 0, 10, 0, "first row" },
        { 150.0f, 368.0f, 0, 10, 5, "sixth row" },
        { 150.0f, 412.0f, 0, 10, -1, "where a seventh row would sit" },
        { 150.0f, 432.0f, 0, 10, -1, "progress bar" },
        { 150.0f, 450.0f, 0, 10, -1, "progress line" },
        { 150.0f, 475.0f, 0, 10, -1, "learn button" },
        { 150.0f, 510.0f, 0, 10, -1, "use button" },
        { 150.0f, 545.0f, 0, 10, -1, "delete button" },
        { 150.0f, 170.0f, 0, 10, -1, "gap between two rows" },
        { 92.0f, 148.0f, 0, 10, -1, "left of the rows" },
        { 150.0f, 148.0f, 4, 10, 4, "scrolled by four: first drawn row" },
        { 150.0f, 368.0f, 4, 10, 9, "scrolled by four: last drawn row is the tenth curve" },
        { 150.0f, 280.0f, 0, 3, -1, "fourth row with three curves" },
        { 150.0f, 148.0f, 0, 0, -1, "no curves" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (curves::curveAt (list, { c.x, c.y }, c.firstRow, c.count), c.expected) << c.what;
}

TEST (CurveOverlayLogic, ScrollingKeepsTheRowsFilledAndTheShownCurveInView)
{
    struct Case { int firstRow, count, shown, expected; };
    // The first row is clamped to [0, count − 6]: ten curves allow at most 4, five curves give 0,
    // and −2 becomes 0. A shown curve outside rows first..first+5 moves the window just enough:
    // shown 9 gives 4, and shown 6 from 0 gives 1. Shown 5 is already in view from 3, so 3 stays.
    const Case cases[] = {
        { 0, 10, -1, 0 }, { 5, 10, -1, 4 },  { -2, 10, -1, 0 }, { 4, 5, -1, 0 }, // clamped
        { 0, 10, 9, 4 },  { 3, 10, 0, 0 },   { 3, 10, 5, 3 },   { 0, 10, 6, 1 }, // shown kept in view
        { 0, 0, -1, 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (curves::firstRowShowing (list, c.firstRow, c.count, c.shown), c.expected)
            << c.firstRow << " / " << c.count << " / " << c.shown;
}

TEST (CurveOverlayLogic, ButtonsFollowTheBuilderAndTheShownCurve)
{
    struct Case { bool running, cancelRequested, loaded; int songs; bool learn, cancelShown, cancelOn, use, remove; };
    // Delete needs a loaded curve; use also needs at least one song. While learning, only
    // "Abbrechen" is shown, and it is enabled until a cancel is asked for. Once learning has
    // stopped, a leftover cancel request makes no difference.
    const Case cases[] = {
        { false, false, false, 0, true, false, false, false, false }, // nothing saved
        { false, false, true, 0, true, false, false, false, true },   // a curve without songs in use
        { false, false, true, 5, true, false, false, true, true },
        { true, false, true, 5, false, true, true, false, false },    // learning: only "Abbrechen"
        { true, true, true, 5, false, true, false, false, false },    // stop requested, thread winding down
        { false, true, true, 5, true, false, false, true, true },     // ended: a stale request changes nothing
    };

    for (const auto& c : cases)
    {
        const auto s = curves::buttonStates (c.running, c.cancelRequested, c.loaded, c.songs);
        const auto label = juce::String ((int) c.running) + juce::String ((int) c.cancelRequested) + juce::String ((int) c.loaded) + " "
                           + juce::String (c.songs);
        EXPECT_EQ (s.learnEnabled, c.learn) << label;
        EXPECT_EQ (s.cancelVisible, c.cancelShown) << label;
        EXPECT_EQ (s.cancelEnabled, c.cancelOn) << label;
        EXPECT_EQ (s.useEnabled, c.use) << label;
        EXPECT_EQ (s.deleteEnabled, c.remove) << label;
    }
}

TEST (CurveOverlayLogic, ProgressNeverCountsPastTheLastFile)
{
    struct Case { int processed, total; const char* text; float fraction; };
    // The text counts from processed + 1, capped at the total, so 4 of 4 still shows after the
    // last file. The fraction is processed / total, capped at 1. A total of zero or below shows
    // the search text with fraction 0.
    const Case cases[] = {
        { 0, 4, "Analysiere 1 / 4: a.wav", 0.0f },
        { 3, 4, "Analysiere 4 / 4: a.wav", 0.75f },
        { 4, 4, "Analysiere 4 / 4: a.wav", 1.0f },  // saving after the last file
        { 9, 4, "Analysiere 4 / 4: a.wav", 1.0f },
        { 0, 0, "Suche Audiodateien \xe2\x80\xa6", 0.0f }, // still counting the folder's songs
        { 0, -1, "Suche Audiodateien \xe2\x80\xa6", 0.0f },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (curves::progressText (c.processed, c.total, "a.wav"), utf8 (c.text)) << c.processed << " / " << c.total;
        EXPECT_FLOAT_EQ (curves::progressFraction (c.processed, c.total), c.fraction) << c.processed << " / " << c.total;
    }
}

TEST (CurveOverlayLogic, TooltipNamesTheFormatsTheDecodersRead)
{
    // The decoders' own list: MP3 through libmpg123 and OGG through libvorbisfile, no M4A.
    EXPECT_EQ (curves::learnTooltip (audioFile::songFormatNames()),
               utf8 ("Einen Ordner mit fertig gemasterten Songs w\xc3\xa4hlen, die so klingen, wie du es magst "
                     "(WAV, AIFF, FLAC, MP3, OGG; auch Unterordner, bis 200 Dateien)"));
}

TEST (CurveOverlayLogic, LevelsWithoutSignalShowADash)
{
    struct Case { float db; bool plus; const char* text; };
    // Levels get one decimal, and a plus sign only when asked and not negative: 2.46 gives +2.5,
    // and −3.0 stays −3.0. −69.8 is still printed, while −69.9, −270.3 and NaN show the dash.
    const Case cases[] = {
        { -12.44f, false, "-12.4" }, { 0.0f, true, "+0.0" }, { 2.46f, true, "+2.5" }, { -3.0f, true, "-3.0" },
        { -69.8f, false, "-69.8" },  { -69.9f, false, "\xe2\x80\x93" }, { -270.3f, true, "\xe2\x80\x93" },
        { std::nanf (""), false, "\xe2\x80\x93" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (curves::levelText (c.db, c.plus), utf8 (c.text)) << c.db;
}

TEST (CurveOverlayLogic, StatusTexts)
{
    // The median is printed with one decimal, so −9.04 becomes −9.0.
    EXPECT_EQ (curves::texts::useAsTargetDone ("Pop", -9.04f),
               utf8 ("\xc2\xbbPop\xc2\xab ist jetzt das Klangziel von Assistent und Tonbalance. F\xc3\xbcr die Lautheit im Assistenten "
                     "\xc2\xbbWie eigene Zielkurve\xc2\xab w\xc3\xa4hlen (Median -9.0 LUFS)."));
    EXPECT_EQ (curves::texts::deleted ("Pop"), utf8 ("\xc2\xbbPop\xc2\xab gel\xc3\xb6scht (im Projekt bleibt eine verwendete Kurve erhalten)."));
    EXPECT_EQ (curves::texts::silentFiles ({ "Pop.json" }),
               utf8 ("Die Kurvendatei \xc2\xbbPop.json\xc2\xab antwortet nicht (Netzlaufwerk?) und fehlt in der Liste."));
    // One file uses the singular wording. Five files name the first three and add "und 2 weitere"
    // with plural verbs.
    EXPECT_EQ (curves::texts::silentFiles ({ "a.json", "b.json", "c.json", "d.json", "e.json" }),
               utf8 ("Die Kurvendateien \xc2\xbb" "a.json\xc2\xab, \xc2\xbb" "b.json\xc2\xab, \xc2\xbb" "c.json\xc2\xab und 2 weitere "
                     "antworten nicht (Netzlaufwerk?) und fehlen in der Liste."));
}

TEST (CurveOverlayLogic, SongsSortInNaturalOrderIgnoringCaseAndThenByPath)
{
    // The natural order compares numbers by value and ignores case, so song1 < Song2 < song10 and
    // Track 9 < track 11. Equal names fall back to the path, which puts /a/song1.wav before
    // /b/song1.flac.
    const std::pair<const char*, const char*> songs[] = {
        { "song10", "/b/song10.wav" }, { "Song2", "/b/Song2.wav" }, { "song1", "/b/song1.flac" }, { "song1", "/a/song1.wav" },
        { "Track 9", "/b/Track 9.wav" }, { "track 11", "/b/track 11.wav" }, { "Ballade", "/b/Ballade.wav" },
    };
    std::vector<targets::Song> list;
    for (const auto& [name, path] : songs)
    {
        list.emplace_back();
        list.back().name = name;
        list.back().path = path;
    }

    curves::sortSongsForList (list);

    juce::StringArray paths;
    for (const auto& song : list)
        paths.add (song.path);
    EXPECT_EQ (paths, juce::StringArray ({ "/b/Ballade.wav", "/a/song1.wav", "/b/song1.flac", "/b/Song2.wav", "/b/song10.wav",
                                           "/b/Track 9.wav", "/b/track 11.wav" }));
}

TEST (CurveOverlayLogic, ALearntCurveIsNamedAfterItsFolderOrSongWithoutAskingTheFileSystem)
{
    struct Case { const char* path; const char* name; };
    // The name follows from the path text alone. A folder name is kept whole even with dots, an
    // audio extension is removed regardless of case (.WAV), and any other extension (.txt) is
    // kept.
    const Case cases[] = {
        { "/Musik/Lieblings-Masters", "Lieblings-Masters" },
        { "/Musik/Best.Of.2020", "Best.Of.2020" }, // a dot in a folder's name is no extension
        { "/Musik/Mix FINAL.WAV", "Mix FINAL" },
        { "/Musik/Stueck.flac", "Stueck" },
        { "/Musik/Notizen.txt", "Notizen.txt" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (ui::curves::learnedCurveBaseName (juce::File (c.path)), c.name) << c.path;
}
