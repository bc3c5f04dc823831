#include "helpers/ScopedHome.h"
#include "ui/panels/MatchTexts.h"

#include <gtest/gtest.h>

TEST (MatchTexts, LearnButtonAndRowsFollowTheState)
{
    EXPECT_EQ (match::learnButtonText (true), "Lernen beenden");
    EXPECT_EQ (match::learnButtonText (false), "Quelle lernen");

    // After a failed analysis the row keeps the reference still in use; the failure is told in
    // full below it, naming that reference.
    struct ReferenceCase { bool loading, valid; const char* error; const char* text; bool bright; const char* failure; };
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

    for (const auto& c : references)
    {
        SCOPED_TRACE (juce::String (c.loading ? "loading, " : "") + (c.valid ? "valid, " : "") + juce::String::fromUTF8 (c.error));
        const auto row = match::referenceRow (c.loading, c.valid, "Vorbild.flac", -9.26f);
        EXPECT_EQ (row.text, juce::String::fromUTF8 (c.text));
        EXPECT_EQ (row.bright, c.bright);
        EXPECT_EQ (match::referenceFailure (c.loading, c.valid, "Vorbild.flac", juce::String::fromUTF8 (c.error)),
                   juce::String::fromUTF8 (c.failure));
    }

    struct SourceCase { bool learning, valid; const char* text; };
    const SourceCase sources[] = {
        { true, false, "lernt \xe2\x80\xa6 (Song abspielen)" }, { true, true, "lernt \xe2\x80\xa6 (Song abspielen)" },
        { false, true, "gelernt" }, { false, false, "noch nicht gelernt" },
    };
    for (const auto& c : sources)
    {
        EXPECT_EQ (match::sourceRow (c.learning, c.valid).text, juce::String::fromUTF8 (c.text));
        EXPECT_EQ (match::sourceRow (c.learning, c.valid).bright, c.valid);
    }
}

TEST (MatchTexts, DialogStartsInMusicOrHomeAndTakesExtensionsInAnyCase)
{
    ScopedHome home;
    const auto homeFolder = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    EXPECT_EQ (match::referenceStartFolder(), homeFolder) << "no music folder: home";

    const auto music = homeFolder.getChildFile ("Music");
    ASSERT_TRUE (music.createDirectory());
    EXPECT_EQ (match::referenceStartFolder(), music);

    // The dialog's own filter, as JUCE builds it from the patterns, compared case-sensitively.
    const juce::WildcardFileFilter filter (match::referenceFilePatterns(), "*", {});
    struct Name { const char* name; bool shown; };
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
    EXPECT_TRUE (match::isChosenReference (music));
    EXPECT_FALSE (match::isChosenReference (juce::File()));
}

TEST (MatchTexts, CorrectionLeavesOutQuietBandsAndThoseNearHalfTheRate)
{
    std::atomic<float> gains[bandCurveSize];
    for (auto& g : gains)
        g.store (1.0f);
    gains[4].store (0.01f);   // not above 0.01 dB: left out
    gains[5].store (-0.02f);  // a cut counts

    // At 44.1 kHz 0.45 · fs = 19845 Hz: band 30 (20.2 kHz) is left out, band 29 (16 kHz) stays.
    const auto bells = match::correctionBells (gains, 44100.0);
    ASSERT_EQ (bells.size(), (size_t) bandCurveSize - 2);
    EXPECT_NEAR (bells[4].centreHz, bandCentreHz (5), 1e-9);
    EXPECT_EQ (bells[4].gainDb, -0.02f);
    EXPECT_NEAR (bells.back().centreHz, bandCentreHz (29), 1e-9);

    // At 96 kHz every band stays.
    EXPECT_EQ (match::correctionBells (gains, 96000.0).size(), (size_t) bandCurveSize - 1);
}

TEST (MatchTexts, InstructionsMoveToTheNearestPlaceTheCurvesLeaveFree)
{
    // The Match panel's plot at the editor's size, a block of the instructions' size and place.
    const ui::PlotArea plot { 1.0f, 27.0f, 816.0f, 282.0f };
    const float width = 340.0f, height = 48.0f, preferred = plot.y + 0.45f * plot.h - 20.0f; // 133.9
    const float left = plot.x + 0.5f * (plot.w - width), right = left + width;

    using Curve = std::vector<juce::Point<float>>;
    const auto flatAt = [&] (float y) { return Curve { { plot.x, y }, { plot.x + plot.w, y } }; };

    struct Case
    {
        const char* name;
        std::vector<Curve> curves;
        float expectedTop;
    };

    const Case cases[] = {
        { "no curve", {}, preferred },
        { "a curve clear of the block", { flatAt (preferred - 30.0f), flatAt (preferred + height + 30.0f) }, preferred },
        { "a curve beside it, however high", { { { plot.x, plot.y }, { left - 10.0f, plot.y + plot.h } } }, preferred },
        // 6 px of clearance: down to 6 px below the line (16 px) is nearer than above it (44 px).
        { "a flat curve through its upper part", { flatAt (preferred + 10.0f) }, preferred + 17.0f },
        { "a flat curve through its lower part", { flatAt (preferred + 40.0f) }, preferred + 40.0f - 6.0f - height - 1.0f },
        { "a curve falling across it", { { { left, preferred - 60.0f }, { right, preferred + 90.0f } } }, preferred + 90.0f + 7.0f },
        { "curves filling the whole height", { { { left, plot.y }, { left + 5.0f, plot.y + plot.h } } }, preferred },
    };

    for (const auto& c : cases)
    {
        const float top = match::instructionsTop (plot, preferred, width, height, c.curves);
        EXPECT_NEAR (top, c.expectedTop, 1.0f) << c.name;
        EXPECT_GE (top, plot.y) << c.name;
        EXPECT_LE (top + height, plot.y + plot.h) << c.name;
    }
}
