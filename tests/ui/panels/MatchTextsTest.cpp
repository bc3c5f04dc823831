/*
 * Tests the free functions that turn the reference, source-learning and correction state into what
 * the match panel shows. They cover four jobs: the texts and brightness of the rows, the file
 * dialog's start folder and extension patterns, the list of correction bells built from a per-band
 * gain array, and the fitting of a reference row into a given pixel width. Each test feeds fixed
 * cases through one function and compares its result, so the functions need no panel or processor.
 */
#include "helpers/ScopedHome.h"
#include "ui/panels/MatchTexts.h"

#include <gtest/gtest.h>

TEST (MatchTexts, LearnButtonAndRowsFollowTheState)
{
    // The button text depends only on whether learning is running.
    EXPECT_EQ (match::learnButtonText (true), "Lernen beenden");
    EXPECT_EQ (match::learnButtonText (false), "Quelle lernen");

    // After a failed analysis the row keeps the reference still in use; the failure is told in
    // full below it, naming that reference.
    struct ReferenceCase { bool loading, valid; const char* error; const char* text; bool bright; const char* failure; };
    // Each case lists the panel state, the row text and brightness it must give, and the failure
    // sentence expected below the row. The error is empty while loading and whenever nothing
    // failed.
    const ReferenceCase references[] = {
        { false, false, "", "keine", false, "" },
        { false, true, "", "Vorbild.flac \xc2\xb7 -9.3 LUFS", true, "" },
        { true, false, "", "wird analysiert \xe2\x80\xa6", false, "" },
        { true, true, "Analyse fehlgeschlagen: x.wav", "wird analysiert \xe2\x80\xa6", true, "" },
        { false, false, "Analyse fehlgeschlagen: x.wav: kein lesbares Audioformat", "keine", false,
          "Analyse fehlgeschlagen: x.wav: kein lesbares Audioformat" },
        { false, true, "Analyse fehlgeschlagen: x.wav: kein lesbares Audioformat", "Vorbild.flac \xc2\xb7 -9.3 LUFS", true,
          "Analyse fehlgeschlagen: x.wav: kein lesbares Audioformat. In Gebrauch bleibt \xc2\xbbVorbild.flac\xc2\xab." },
        { false, true, "Datei fehlt.", "Vorbild.flac \xc2\xb7 -9.3 LUFS", true,
          "Datei fehlt. In Gebrauch bleibt \xc2\xbbVorbild.flac\xc2\xab." },
    };

    // The loudness -9.26 must show rounded to one decimal, -9.3. Brightness follows validity
    // alone, even while a new analysis is loading.
    for (const auto& c : references)
    {
        // The trace names the case, because several cases differ only in their error text.
        SCOPED_TRACE (juce::String (c.loading ? "loading, " : "") + (c.valid ? "valid, " : "") + juce::String::fromUTF8 (c.error));
        const auto row = match::referenceRow (c.loading, c.valid, "Vorbild.flac", -9.26f);
        EXPECT_EQ (row.text, juce::String::fromUTF8 (c.text));
        EXPECT_EQ (row.bright, c.bright);
        // The failure sentence gains its second sentence only when a valid reference stays in use.
        // An error that already ends in a full stop, such as "Datei fehlt.", gets no second stop.
        EXPECT_EQ (match::referenceFailure (c.loading, c.valid, "Vorbild.flac", juce::String::fromUTF8 (c.error)),
                   juce::String::fromUTF8 (c.failure));
    }

    struct SourceCase { bool learning, valid; const char* text; };
    // While learning, the text is the same whether or not a learned source exists.
    const SourceCase sources[] = {
        { true, false, "lernt \xe2\x80\xa6 (Song abspielen)" }, { true, true, "lernt \xe2\x80\xa6 (Song abspielen)" },
        { false, true, "gelernt" }, { false, false, "noch nicht gelernt" },
    };
    for (const auto& c : sources)
    {
        EXPECT_EQ (match::sourceRow (c.learning, c.valid).text, juce::String::fromUTF8 (c.text));
        // Brightness here follows validity alone, also during learning.
        EXPECT_EQ (match::sourceRow (c.learning, c.valid).bright, c.valid);
    }
}

// The start folder is looked up afresh on each call, so creating the Music folder between the two
// calls changes the answer.
TEST (MatchTexts, DialogStartsInMusicOrHomeAndTakesExtensionsInAnyCase)
{
    ScopedHome home;
    const auto homeFolder = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    EXPECT_EQ (match::referenceStartFolder(), homeFolder) << "no music folder: home";

    const auto music = homeFolder.getChildFile ("Music");
    // The ASSERT stops the test if the folder cannot be made, since the following checks depend on
    // it.
    ASSERT_TRUE (music.createDirectory());
    EXPECT_EQ (match::referenceStartFolder(), music);

    // The dialog's own filter, as JUCE builds it from the patterns, compared case-sensitively.
    const juce::WildcardFileFilter filter (match::referenceFilePatterns(), "*", {});
    struct Name { const char* name; bool shown; };
    // Mixed-case names must pass, because the filter compares case-sensitively. A known extension
    // followed by ".txt", a bare "wav" and ".mp4" must not pass.
    const Name names[] = {
        { "song.wav", true }, { "SONG.WAV", true }, { "Song.Wav", true }, { "a.AiFf", true }, { "b.aif", true },
        { "c.FLAC", true },   { "d.Mp3", true },    { "e.OGG", true },    { "f.txt", false }, { "g.wav.txt", false },
        { "wav", false },     { "h.mp4", false },
    };
    for (const auto& n : names)
        EXPECT_EQ (filter.isFileSuitable (music.getChildFile (n.name)), n.shown) << n.name;

    // A cancelled dialog gives nothing to analyse. Whatever it named goes to the analysis, which
    // refuses a folder or a missing file on its worker: nothing is asked of the file system here.
    EXPECT_TRUE (match::isChosenReference (music.getChildFile ("Vorbild.WAV")));
    // A folder still counts as chosen; only the default-constructed File, which a cancelled dialog
    // gives, does not.
    EXPECT_TRUE (match::isChosenReference (music));
    EXPECT_FALSE (match::isChosenReference (juce::File()));
}

TEST (MatchTexts, CorrectionLeavesOutQuietBandsAndThoseNearHalfTheRate)
{
    // Every band starts at 1 dB, so only the two altered bands and the top of the range decide
    // what is left out.
    std::atomic<float> gains[bandCurveSize];
    for (auto& g : gains)
        g.store (1.0f);
    gains[4].store (0.01f);   // not above 0.01 dB: left out
    gains[5].store (-0.02f);  // a cut counts

    // At 44.1 kHz 0.45 · fs = 19845 Hz: band 30 (20.2 kHz) is left out, band 29 (16 kHz) stays.
    const auto bells = match::correctionBells (gains, 44100.0);
    // Two bands are dropped at 44.1 kHz: band 4 for its gain and band 30 for its frequency.
    ASSERT_EQ (bells.size(), (size_t) bandCurveSize - 2);
    // With band 4 left out, the list shifts by one, so bells[4] is band 5.
    EXPECT_NEAR (bells[4].centreHz, bandCentreHz (5), 1e-9);
    EXPECT_EQ (bells[4].gainDb, -0.02f);
    EXPECT_NEAR (bells.back().centreHz, bandCentreHz (29), 1e-9);

    // At 96 kHz every band stays.
    EXPECT_EQ (match::correctionBells (gains, 96000.0).size(), (size_t) bandCurveSize - 1);
}

TEST (MatchTexts, TheReferenceRowSplitsOffACutOffNote)
{
    struct Case { const char* shown; const char* name; const char* note; };
    // A trailing "(abgeschnitten, nur … von …)" is taken as the note only where it closes the
    // shown text. Brackets inside the name stay part of the name.
    const Case cases[] = {
        { "cut-data.wav (abgeschnitten, nur 0:01 von 0:15)", "cut-data.wav", " (abgeschnitten, nur 0:01 von 0:15)" },
        { "Vorbild.flac", "Vorbild.flac", "" },
        { "Song (Remaster).wav", "Song (Remaster).wav", "" },                            // brackets of its own
        { "Live (abgeschnitten).wav", "Live (abgeschnitten).wav", "" },                  // the word in the name
        { "Mix (v2).wav (abgeschnitten, nur 0:04 von 3:30)", "Mix (v2).wav", " (abgeschnitten, nur 0:04 von 3:30)" },
    };

    for (const auto& c : cases)
    {
        // The loudness -14.82 shows as -14.8 in the loudness part, whatever the name.
        const auto parts = match::referenceRowParts (juce::String::fromUTF8 (c.shown), -14.82f);
        EXPECT_EQ (parts.name, juce::String::fromUTF8 (c.name)) << c.shown;
        EXPECT_EQ (parts.note, juce::String::fromUTF8 (c.note)) << c.shown;
        EXPECT_EQ (parts.loudness, juce::String::fromUTF8 (" \xc2\xb7 -14.8 LUFS"));
        // Splitting must lose nothing: the three parts joined give the same text as the plain
        // reference row.
        EXPECT_EQ (parts.whole(), match::referenceRow (false, true, juce::String::fromUTF8 (c.shown), -14.82f).text) << c.shown;
    }
}

TEST (MatchTexts, AReferenceRowTooLongGivesUpTheNameFirstAndKeepsTheLoudness)
{
    // Every character 5 px wide; the loudness part " · -14.8 LUFS" is 13 characters, 65 px.
    const auto measure = [] (const juce::String& text) { return 5.0f * (float) text.length(); };
    // The measure counts string characters, so widths map straight to character counts. At 280 px,
    // the 35-character note (175 px) and the loudness (65 px) leave 40 px for the name. That is 8
    // characters: three from the start, the mark, and ".wav".
    const auto u = [] (const char* text) { return juce::String::fromUTF8 (text); };

    struct Case { const char* what; const char* shown; float width; const char* name; const char* note; };
    // At 330 px, 90 px remain for the name, which is 18 characters: 7 from the start, the mark and
    // the last 10. At 150 px, the one-character name (5 px) and the loudness leave 80 px, so the
    // note shrinks to 16 characters and keeps its closing bracket.
    const Case cases[] = {
        { "everything fits", "cut.wav (abgeschnitten, nur 0:01 von 0:15)", 400.0f, "cut.wav", " (abgeschnitten, nur 0:01 von 0:15)" },
        { "a short name shortened in its middle, its extension kept", "cut-data.wav (abgeschnitten, nur 0:01 von 0:15)", 280.0f,
          "cut\xe2\x80\xa6.wav", " (abgeschnitten, nur 0:01 von 0:15)" },
        { "a long name keeps its start and its end", "Referenzmaster_Album_Final_2024_v3_24bit.wav (abgeschnitten, nur 0:01 von 0:15)", 330.0f,
          "Referen\xe2\x80\xa6_24bit.wav", " (abgeschnitten, nur 0:01 von 0:15)" },
        { "a whole file's long name", "Referenzmaster_Album_Final_2024_v3_24bit.wav", 200.0f,
          "Referenzmaster_A\xe2\x80\xa6_24bit.wav", "" },
        { "no room for any of the name", "cut-data.wav (abgeschnitten, nur 0:01 von 0:15)", 245.0f,
          "\xe2\x80\xa6", " (abgeschnitten, nur 0:01 von 0:15)" },
        { "then the note gives way at its end", "cut-data.wav (abgeschnitten, nur 0:01 von 0:15)", 150.0f,
          "\xe2\x80\xa6", " (abgeschnitte\xe2\x80\xa6)" },
        { "the loudness stays last", "cut-data.wav (abgeschnitten, nur 0:01 von 0:15)", 40.0f, "\xe2\x80\xa6", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto parts = match::referenceRowParts (u (c.shown), -14.8f);
        const auto fitted = match::fitReferenceRow (parts, c.width, measure);
        EXPECT_EQ (fitted.name, u (c.name));
        EXPECT_EQ (fitted.note, u (c.note));
        // The loudness part is never shortened, even at 40 px, where it alone is wider than the
        // row.
        EXPECT_EQ (fitted.loudness, parts.loudness);

        // Below 80 px, the mark and the loudness alone (70 px) may already overflow, so the width
        // check only applies from 80 px up.
        if (c.width >= 80.0f)
            EXPECT_LE (measure (fitted.whole()), c.width);
    }
}
