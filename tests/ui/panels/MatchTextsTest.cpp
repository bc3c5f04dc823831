#include "helpers/ScopedHome.h"
#include "ui/panels/MatchTexts.h"

#include <gtest/gtest.h>

TEST (MatchTexts, LearnButtonAndRowsFollowTheState)
{
    EXPECT_EQ (match::learnButtonText (true), "Lernen beenden");
    EXPECT_EQ (match::learnButtonText (false), "Quelle lernen");

    struct ReferenceCase { bool loading, valid; const char* error; const char* text; bool bright, isError; };
    const ReferenceCase references[] = {
        { false, false, "", "keine", false, false },
        { false, true, "", "Vorbild.flac \xc2\xb7 -9.3 LUFS", true, false },
        { true, false, "", "wird analysiert \xe2\x80\xa6", false, false },
        { true, true, "Analyse fehlgeschlagen", "wird analysiert \xe2\x80\xa6", true, false },
        { false, false, "Analyse fehlgeschlagen", "Analyse fehlgeschlagen", false, true },
        { false, true, "Analyse fehlgeschlagen", "Analyse fehlgeschlagen", false, true },
    };

    for (const auto& c : references)
    {
        const auto row = match::referenceRow (c.loading, c.valid, "Vorbild.flac", -9.26f, juce::String::fromUTF8 (c.error));
        EXPECT_EQ (row.text, juce::String::fromUTF8 (c.text)) << c.loading << c.valid << c.error;
        EXPECT_EQ (row.bright, c.bright) << c.text;
        EXPECT_EQ (row.error, c.isError) << c.text;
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
