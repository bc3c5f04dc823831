/*
 * Tests the info and analyse replies of the bridge and the builders behind them. Fixture tests set
 * the processor's meter fields and parameters, call a bridge method and compare the reply as a
 * whole JSON text via json() and canonical(). Plain tests feed the reply builders an
 * AssistantContext or a reading struct directly. The hint constants are shared with the expected
 * texts because the replies carry them word for word.
 */
#include "RequestFixture.h"

#include "assistant/AssistantTargets.h"
#include "bridge/plugin/AnalysisReplies.h"
#include "helpers/ReferenceFiles.h"

namespace
{
    // Kept as UTF-8 char strings because they hold non-ASCII characters; each use converts them
    // through utf8() or String::fromUTF8.
    const char* const ownCurveHint = "Vom Nutzer aus seinen Lieblings-Masters gelernt. Als Klangziel 'Eigene Zielkurve', "
                                     "als Lautheit 'Wie eigene Zielkurve'.";
    const char* const quietHint = "Gerade läuft kaum Signal. Spektrum und Lautheit sind erst aussagekräftig, wenn Musik "
                                  "spielt (DAW starten).";
    const char* const playerHint = "Referenzsongs zum Vergleich; der Nutzer hört sie über den Umschalter Master | Original | Referenz.";
    const char* const spectrumHint = "Pegel relativ zum Mittel 200 Hz–5 kHz; rosa Rauschen wäre überall 0. abweichung = "
                                     "pegel - ziel (positiv = zu viel).";

    /** The context's tone target plus an offset, with extra dB on some bands; bands listed in
        missing have no data (-140). */
    BandCurve spectrumAroundTarget (const AssistantContext& context, float offsetDb, std::initializer_list<int> boosted,
                                    float boostDb, std::initializer_list<int> missing = {})
    {
        // Starting from the tone target makes each band's deviation equal to its boost alone,
        // since normalising to the midrange removes the common offset.
        auto curve = toneTargetCurve (context);

        for (auto& level : curve)
            level += offsetDb;

        for (const auto band : boosted)
            curve[(size_t) band] += boostDb;

        for (const auto band : missing)
            curve[(size_t) band] = -140.0f;

        return curve;
    }

    // Linear search by the integer hz field; gives nullptr when no octave has that frequency.
    const juce::var* octaveAt (const juce::var& spectrum, int hz)
    {
        for (const auto& octave : *spectrum["oktaven"].getArray())
            if ((int) octave["hz"] == hz)
                return &octave;

        return nullptr;
    }
} // namespace

TEST_F (RequestTest, InfoDescribesTheInstanceItsChainAndTheAssistantTargets)
{
    // The rate set here is what abtastrate reports as 44100.0, and prepareToPlay gives the latency
    // that the last check needs above zero.
    processor.setRateAndBufferSizeDetails (44100.0, 512);
    processor.prepareToPlay (44100.0, 512);
    aiBridge->setTrackName ("Vocals");
    aiBridge->confirmProposals = false;
    // Module 8 goes first and 0 last, so the chain reads Maximizer through Equalizer. Only dyn_on
    // is switched on here; Maximizer and Equalizer are on without it.
    setOrder ({ 8, 1, 2, 3, 4, 5, 6, 7, 0 });
    setValue ("dyn_on", 1.0f);

    const auto reply = call ("info");
    ASSERT_TRUE (reply.error.isEmpty());

    juce::String chain;
    const struct { const char* name; const char* key; bool on; } expectedChain[] = {
        { "Maximizer", "max", true }, { "Match-EQ", "match", false }, { "Tonbalance", "bal", false },
        { "Dynamik", "dyn", true }, { "Bassfokus", "bass", false }, { "Impact", "imp", false },
        { "Exciter", "exc", false }, { "Imager", "img", false }, { "Equalizer", "eq", true },
    };

    // Builds the kette array text: position counted from 1, display name, key and on flag for each
    // slot.
    for (int p = 0; p < 9; ++p)
        chain << (p > 0 ? ", " : "") << "{\"position\": " << (p + 1) << ", \"modul\": \"" << expectedChain[p].name
              << "\", \"schluessel\": \"" << expectedChain[p].key << "\", \"an\": " << (expectedChain[p].on ? "true" : "false") << "}";

    // The version macro is spliced in by literal concatenation; the instance id and latency come
    // from the live objects because they differ per run.
    const auto expected = "{\"plugin\": \"Glanzwerk\", \"hersteller\": \"Brannvik Audio\", \"version\": \"" GLANZWERK_PROJECT_VERSION "\", "
                          "\"instanz\": \"" + aiBridge->instanceId + "\", \"spur\": \"Vocals\", \"abtastrate\": 44100.0, "
                          "\"latenz_samples\": " + juce::String (processor.getLatencySamples()) + ", "
                          "\"vorschlaege_bestaetigen\": false, \"kette\": [" + chain + "], "
                          "\"lautheitsziele\": [\"Streaming (-14 LUFS)\", \"Ausgewogen (-11 LUFS)\", \"Laut (-9 LUFS)\", "
                          "\"Sehr laut (-7 LUFS)\", \"Wie Referenz\", \"Wie eigene Zielkurve\"], "
                          "\"eigene_zielkurve\": {\"vorhanden\": false, \"hinweis\": \"" + utf8 (ownCurveHint) + "\"}, "
                          "\"klangziele\": [\"Ausgewogen\", \"Warm\", \"Hell & modern\", \"Elektronisch\", \"Hip-Hop\", "
                          "\"Rock\", \"Akustik & Klassik\", \"Wie Referenz\", \"Eigene Zielkurve\"]}";
    EXPECT_EQ (json (reply.result), canonical (expected));
    EXPECT_GT (processor.getLatencySamples(), 0);
}

// Without a curve only vorhanden and hinweis appear; with one, name and the median loudness are
// added, rounded from -9.126 to -9.13.
TEST (InfoReplies, TheOwnTargetCurveShowsNameAndLoudnessOnlyWhenPresent)
{
    const auto hint = juce::String::fromUTF8 (ownCurveHint);
    EXPECT_EQ (juce::JSON::toString (bridge::ownTargetCurveReply ({}), true),
               juce::JSON::toString (juce::JSON::parse ("{\"vorhanden\": false, \"hinweis\": \"" + hint + "\"}"), true));
    EXPECT_EQ (juce::JSON::toString (bridge::ownTargetCurveReply ({ true, "Rock-Masters", -9.126f }), true),
               juce::JSON::toString (juce::JSON::parse ("{\"vorhanden\": true, \"name\": \"Rock-Masters\", \"lufs_median\": -9.13, "
                                                        "\"hinweis\": \"" + hint + "\"}"), true));
}

// With every band at -140 the spectrum arrays are empty, the loudness levels are null, and the
// signal section shows no music and carries the quiet hint.
TEST_F (RequestTest, AnalysisOfASilentOutputIsAllNullsAndNotes)
{
    for (auto& band : processor.spectrumDb)
        band.store (-140.0f);

    const auto reply = call ("analyse");
    ASSERT_TRUE (reply.error.isEmpty());

    const auto expected = juce::String (
        "{\"lautheit\": {\"integriert_lufs\": null, \"kurzzeit_lufs\": null, \"momentan_lufs\": null, \"bereich_lu\": 0.0, "
        "\"true_peak_max_dbtp\": null, \"plr_db\": null, \"eingang_kurzzeit_lufs\": null}, "
        "\"signal\": {\"musik_laeuft\": false, \"crest_db\": 0.0, \"korrelation\": 1.0, \"hinweis\": \"") + utf8 (quietHint) + "\"}, "
        "\"regelung\": {\"maximizer_gr_db\": 0.0, \"dynamik_gr_db_je_band\": [], "
        "\"hinweis\": \"Gain-Reduktion: Spitze der letzten Sekunden, negativ = Regelung\"}, "
        "\"spektrum_ausgang\": {\"klangziel\": \"Ausgewogen\", \"hinweis\": \"" + utf8 (spectrumHint) + "\", "
        "\"oktaven\": [], \"terzen_hz\": [], \"terzen_db\": []}, "
        "\"stereo\": {\"seite_zu_mitte_db_bass_unter_150hz\": 0.0, \"seite_zu_mitte_db_150hz_bis_3khz\": 0.0, "
        "\"seite_zu_mitte_db_ueber_3khz\": 0.0, \"hinweis\": \"0 dB = so viel Seite wie Mitte (sehr breit), unter -20 dB fast mono\"}, "
        "\"referenz\": {\"referenz_geladen\": false, \"wird_analysiert\": false}, "
        "\"referenz_player\": {\"dateien\": [], \"quelle\": \"Datei\", \"hinweis\": \"" + utf8 (playerHint) + "\"}, "
        "\"assistent\": \"bereit\", \"offene_vorschlaege\": 0}";
    EXPECT_EQ (json (reply.result), canonical (expected));
}

// Case 1 rounds to two decimals (-14.004 to -14.0, -13.125 to -13.13), and plr_db is true peak
// minus integrated, -1.2 + 14.004 = 12.804, giving 12.8. In case 2 a true peak of -120 makes
// plr_db null. In case 3 a null integrated level does the same, although the true peak of -3 is
// kept. Range 0.0 stays a number in all three cases.
TEST_F (RequestTest, AnalysisRoundsLoudnessAndWritesSilenceAsNull)
{
    const struct
    {
        float integrated, shortTerm, momentary, range, truePeak, input;
        const char* expectedLoudness;
        bool musicPlays;
    } cases[] = {
        { -14.004f, -13.125f, -12.5f, 6.456f, -1.2f, -20.0f,
          "{\"integriert_lufs\": -14.0, \"kurzzeit_lufs\": -13.13, \"momentan_lufs\": -12.5, \"bereich_lu\": 6.46, "
          "\"true_peak_max_dbtp\": -1.2, \"plr_db\": 12.8, \"eingang_kurzzeit_lufs\": -20.0}", true },
        { -14.0f, -59.9f, -69.9f, 0.0f, -120.0f, -69.89f,
          "{\"integriert_lufs\": -14.0, \"kurzzeit_lufs\": -59.9, \"momentan_lufs\": null, \"bereich_lu\": 0.0, "
          "\"true_peak_max_dbtp\": null, \"plr_db\": null, \"eingang_kurzzeit_lufs\": -69.89}", true },
        { -70.0f, -60.0f, -65.0f, 0.0f, -3.0f, -120.0f,
          "{\"integriert_lufs\": null, \"kurzzeit_lufs\": -60.0, \"momentan_lufs\": -65.0, \"bereich_lu\": 0.0, "
          "\"true_peak_max_dbtp\": -3.0, \"plr_db\": null, \"eingang_kurzzeit_lufs\": null}", false },
    };

    for (const auto& c : cases)
    {
        processor.outputIntegratedLufs = c.integrated;
        processor.outputShortTermLufs = c.shortTerm;
        processor.outputMomentaryLufs = c.momentary;
        processor.outputLoudnessRange = c.range;
        processor.outputTruePeakDb = c.truePeak;
        processor.inputShortTermLufs = c.input;

        const auto analysis = call ("analyse").result;
        EXPECT_EQ (json (analysis["lautheit"]), canonical (c.expectedLoudness)) << c.expectedLoudness;
        EXPECT_EQ ((bool) analysis["signal"]["musik_laeuft"], c.musicPlays);
        EXPECT_EQ (analysis["signal"].hasProperty ("hinweis"), ! c.musicPlays);
    }
}

TEST_F (RequestTest, AnalysisReportsSignalGainReductionStereoAndOpenProposals)
{
    // Crest is peak minus RMS: -0.5 + 12.555 = 12.055, written as 12.06; correlation 0.876 becomes
    // 0.88 and the maximizer's -2.345 becomes -2.35.
    processor.outputShortTermLufs = -10.0f;
    processor.peakDb = -0.5f;
    processor.rmsDb = -12.555f;
    processor.correlation = 0.876f;
    processor.maximizerGainReductionHoldDb = -2.345f;
    const float dynamics[] = { -1.0f, -2.004f, -3.5f, -4.0f };

    for (int band = 0; band < 4; ++band)
        processor.dynamicsGainReductionHoldDb[band] = dynamics[band];

    processor.stereoRatioDb[0] = -25.123f;
    processor.stereoRatioDb[1] = -8.0f;
    processor.stereoRatioDb[2] = -3.456f;
    processor.assistantState = GlanzwerkProcessor::assistantFineTune;
    // In fine-tune state this change request leaves one open proposal, which offene_vorschlaege
    // counts below.
    call ("aendern", R"({"aenderungen": [{"id": "out_gain", "wert": 1}]})");

    // With dynamics off the list is empty; otherwise it holds as many bands as dyn_bands says,
    // taken from the front, so -4.0 never shows and -2.004 reads -2.0.
    const struct { bool dynamicsOn; float bands; const char* expected; } gainCases[] = {
        { false, 3.0f, "[]" },
        { true, 3.0f, "[-1.0, -2.0, -3.5]" },
        { true, 1.0f, "[-1.0]" },
    };

    for (const auto& c : gainCases)
    {
        setValue ("dyn_on", c.dynamicsOn ? 1.0f : 0.0f);
        setValue ("dyn_bands", c.bands);
        const auto analysis = call ("analyse").result;
        EXPECT_EQ (json (analysis["regelung"]["dynamik_gr_db_je_band"]), canonical (c.expected));
        EXPECT_DOUBLE_EQ ((double) analysis["regelung"]["maximizer_gr_db"], -2.35);
        EXPECT_EQ (json (analysis["signal"]), canonical (R"({"musik_laeuft": true, "crest_db": 12.06, "korrelation": 0.88})"));
        // The key order is fixed: the three side-to-mid ranges from low to high, then the hint.
        EXPECT_EQ (keysOf (analysis["stereo"]).joinIntoString (","),
                   "seite_zu_mitte_db_bass_unter_150hz,seite_zu_mitte_db_150hz_bis_3khz,seite_zu_mitte_db_ueber_3khz,hinweis");
        EXPECT_DOUBLE_EQ ((double) analysis["stereo"]["seite_zu_mitte_db_bass_unter_150hz"], -25.12);
        EXPECT_DOUBLE_EQ ((double) analysis["stereo"]["seite_zu_mitte_db_ueber_3khz"], -3.46);
        EXPECT_EQ (analysis["assistent"].toString(), "feinabstimmung");
        EXPECT_EQ ((int) analysis["offene_vorschlaege"], 1);
    }
}

TEST (AnalysisReplies, TheSpectrumIsNormalisedToTheMidrangeAndComparedWithTheTarget)
{
    AssistantContext context; // "Ausgewogen"

    // +3 dB on the three bands of the 1 kHz octave: of the 13 midrange bands (200 Hz … 5 kHz)
    // three carry it, so the midrange mean rises by 9/13 dB and everything else reads that much low.
    const auto spectrum = bridge::spectrumReply (spectrumAroundTarget (context, -20.0f, { 16, 17, 18 }, 3.0f), context);
    const auto target = toneTargetCurve (context);
    const auto shift = 9.0 / 13.0;

    // Ten octave entries from 31 Hz to 16 kHz.
    ASSERT_EQ (spectrum["oktaven"].size(), 10);
    EXPECT_EQ ((int) spectrum["oktaven"][0]["hz"], 31) << "31.5 Hz is written truncated";

    const auto* kiloHertz = octaveAt (spectrum, 1000);
    ASSERT_NE (kiloHertz, nullptr);
    EXPECT_EQ (keysOf (*kiloHertz).joinIntoString (","), "hz,pegel_db,ziel_db,abweichung_db");
    // 3 - 9/13 is about 2.3077, rounded to 2.31; every other octave reads -0.69.
    EXPECT_DOUBLE_EQ ((double) (*kiloHertz)["abweichung_db"], bridge::roundTo2Decimals (3.0 - shift));
    // An octave's target is the mean of its three third-octave targets, taken as float before
    // rounding.
    EXPECT_DOUBLE_EQ ((double) (*kiloHertz)["ziel_db"],
                      bridge::roundTo2Decimals ((float) ((target[16] + target[17] + target[18]) / 3.0)));

    for (const auto hz : { 31, 63, 125, 250, 500, 2000, 4000, 8000, 16000 })
        EXPECT_DOUBLE_EQ ((double) (*octaveAt (spectrum, hz))["abweichung_db"], bridge::roundTo2Decimals (-shift)) << hz;

    // 31 third-octave centres from 20 Hz to 20159 Hz, written as integers, so 31.5 and 39.x read
    // as 31 and 39 and the first as 20, not 20.0.
    ASSERT_EQ (spectrum["terzen_hz"].size(), 31);
    EXPECT_EQ (json (spectrum["terzen_hz"][0]), "20");
    EXPECT_EQ ((int) spectrum["terzen_hz"][1], 25);
    EXPECT_EQ ((int) spectrum["terzen_hz"][2], 31);
    EXPECT_EQ ((int) spectrum["terzen_hz"][3], 39);
    EXPECT_EQ ((int) spectrum["terzen_hz"][17], 1000);
    EXPECT_EQ ((int) spectrum["terzen_hz"][30], 20159);
    // The -20 offset drops out through normalisation; the expected value also assumes the target
    // curve itself averages 0 over the midrange.
    EXPECT_DOUBLE_EQ ((double) spectrum["terzen_db"][17], bridge::roundTo2Decimals (target[17] + 3.0 - shift));
}

TEST (AnalysisReplies, At44kHzTheTopBandIsMissingAndTheTopOctaveAveragesTwoBands)
{
    AssistantContext context;
    context.toneChoice = 5; // "Rock"
    // Band 30 is marked missing, so it is dropped from both third-octave arrays and the top octave
    // averages only bands 28 and 29.
    const auto spectrum = bridge::spectrumReply (spectrumAroundTarget (context, -30.0f, {}, 0.0f, { 30 }), context);
    const auto target = toneTargetCurve (context);

    EXPECT_EQ (spectrum["klangziel"].toString(), "Rock");
    EXPECT_EQ (spectrum["terzen_hz"].size(), 30);
    EXPECT_EQ (spectrum["terzen_db"].size(), 30);
    EXPECT_EQ ((int) spectrum["terzen_hz"][29], 16000);

    const auto* top = octaveAt (spectrum, 16000);
    ASSERT_NE (top, nullptr);
    EXPECT_DOUBLE_EQ ((double) (*top)["ziel_db"], bridge::roundTo2Decimals ((float) ((target[28] + target[29]) / 2.0)));
    // The curve is the target shifted by -30, which normalisation removes, so the deviation is
    // exactly zero.
    EXPECT_DOUBLE_EQ ((double) (*top)["abweichung_db"], 0.0);
}

TEST (AnalysisReplies, TheToneTargetIsNamedAfterTheOwnCurveOnlyWhenThereIsOne)
{
    // Choice 8 adds the own curve's name in guillemets only when there is one. Choices outside
    // 0..8 clamp: 12 reads as the own curve and -3 as Ausgewogen.
    const struct { int choice; bool hasOwnCurve; const char* expected; } cases[] = {
        { 8, false, "Eigene Zielkurve" },
        { 8, true, "Eigene Zielkurve »Rock-Masters«" },
        { 7, true, "Wie Referenz" },
        { 2, true, "Hell & modern" },
        { 12, false, "Eigene Zielkurve" },
        { -3, false, "Ausgewogen" },
    };

    for (const auto& c : cases)
    {
        AssistantContext context;
        context.toneChoice = c.choice;
        context.hasOwnCurve = c.hasOwnCurve;
        context.ownName = "Rock-Masters";
        context.ownCurve.fill (-3.0f);
        EXPECT_EQ (bridge::toneTargetName (context), juce::String::fromUTF8 (c.expected)) << c.choice;
    }
}

TEST (AnalysisReplies, TheMatchReferenceAndThePlayerShowWhatIsLoaded)
{
    const auto hint = juce::String::fromUTF8 (playerHint);

    // With nothing loaded only the two flags appear; a loaded reference adds its name and
    // loudness, -9.004 rounded to -9.0.
    EXPECT_EQ (juce::JSON::toString (bridge::matchReferenceReply ({}), true),
               canonical (R"({"referenz_geladen": false, "wird_analysiert": false})"));
    EXPECT_EQ (juce::JSON::toString (bridge::matchReferenceReply ({ true, "Song.wav", -9.004f, true }), true),
               canonical (R"({"referenz_geladen": true, "referenz": "Song.wav", "referenz_lufs": -9.0, "wird_analysiert": true})"));

    bridge::ReferencePlayerReading player;
    // The quiet track's -70 LUFS becomes null, LRA 3.333 becomes 3.33 and -8.125 becomes -8.13;
    // active 1 selects the second track.
    player.tracks = { { "Leise", -70.0f, -6.0f, 3.333f }, { "Laut", -8.125f, -0.5f, 5.0f } };
    player.active = 1;

    // With the file source the sidechain level is left out, although -12.0 is passed.
    EXPECT_EQ (juce::JSON::toString (bridge::referencePlayerReply (player, false, -12.0f), true),
               canonical ("{\"dateien\": [{\"name\": \"Leise\", \"lufs\": null, \"true_peak_dbtp\": -6.0, \"lra_lu\": 3.33, \"ausgewaehlt\": false}, "
                          "{\"name\": \"Laut\", \"lufs\": -8.13, \"true_peak_dbtp\": -0.5, \"lra_lu\": 5.0, \"ausgewaehlt\": true}], "
                          "\"quelle\": \"Datei\", \"hinweis\": \"" + hint + "\"}"));
    // As the source, the sidechain adds its short-term level, rounded to -12.35; at -80 that level
    // becomes null.
    EXPECT_EQ (juce::JSON::toString (bridge::referencePlayerReply ({}, true, -12.345f), true),
               canonical ("{\"dateien\": [], \"quelle\": \"Sidechain\", \"sidechain_kurzzeit_lufs\": -12.35, \"hinweis\": \"" + hint + "\"}"));
    EXPECT_EQ (juce::JSON::toString (bridge::referencePlayerReply ({}, true, -80.0f), true),
               canonical ("{\"dateien\": [], \"quelle\": \"Sidechain\", \"sidechain_kurzzeit_lufs\": null, \"hinweis\": \"" + hint + "\"}"));
}

TEST_F (RequestTest, AnalysisListsTheReferencePlayersTracksWithTheirFigures)
{
    using namespace testing_support;
    TemporaryFolder folder;
    processor.prepareToPlay (48000.0, 512);

    // Amplitudes 0.5 and 0.05 are about -6 and -26 dBFS, 20 dB apart, which sets the expected
    // loudness of each file.
    const auto loud = writeAudioFileIn (folder, "Laut.wav", 48000.0, 2, 48000 * 3, sine (48000.0, 997.0, 0.5f));
    const auto quiet = writeAudioFileIn (folder, "Leise.wav", 48000.0, 2, 48000 * 3, sine (48000.0, 997.0, 0.05f));
    ASSERT_TRUE (loud.existsAsFile() && quiet.existsAsFile());

    processor.referencePlayer.load (loud);
    processor.referencePlayer.load (quiet);
    ASSERT_TRUE (waitForLoads (processor.referencePlayer));
    ASSERT_EQ (processor.referencePlayer.numTracks(), 2);
    // Tracks are listed in load order, so index 0 is Laut and is the one marked selected.
    processor.referencePlayer.setActive (0);

    const auto reply = call ("analyse");
    ASSERT_TRUE (reply.error.isEmpty());
    const auto& files = reply.result["referenz_player"]["dateien"];
    ASSERT_EQ (files.size(), 2) << json (reply.result["referenz_player"]);

    const struct { const char* name; double lufs; bool selected; } expected[] = {
        { "Laut", -6.0, true },   // a 997 Hz sine in both channels reads its peak level in LUFS
        { "Leise", -26.0, false },
    };

    for (int i = 0; i < 2; ++i)
    {
        const auto& file = files[i];
        EXPECT_EQ (keysOf (file).joinIntoString (","), "name,lufs,true_peak_dbtp,lra_lu,ausgewaehlt");
        EXPECT_EQ (file["name"].toString(), expected[i].name);
        EXPECT_NEAR ((double) file["lufs"], expected[i].lufs, 1.0) << json (file);
        // A steady sine's true peak sits near its loudness and its loudness range near zero, so
        // the same expected value and a zero LRA are checked within tolerance.
        EXPECT_NEAR ((double) file["true_peak_dbtp"], expected[i].lufs, 1.0) << json (file);
        EXPECT_NEAR ((double) file["lra_lu"], 0.0, 0.5) << json (file);
        EXPECT_EQ ((bool) file["ausgewaehlt"], expected[i].selected);
    }
}

TEST_F (RequestTest, InfoAndAnalysisDoNotNotify)
{
    int notifications = 0;
    aiBridge->onChange = [&] { ++notifications; };
    // Notifications are counted per call: the three reading methods leave the count at zero.
    call ("info");
    call ("analyse");
    call ("assistent_status");
    EXPECT_EQ (notifications, 0);
    call ("einstellungen");
    EXPECT_EQ (notifications, 1) << "reading the settings still counts as a changing request";
}
