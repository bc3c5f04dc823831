/*
 * Tests the snapshot requests "schnappschuss_speichern" and "schnappschuss_laden", and the file
 * checks of "referenz_laden". Saving trims and cuts the name, keeps at most twelve snapshots and
 * answers with all names in code-point order. Loading sets nothing itself. It files a proposal of
 * the values and chain order that differ, leaving locked ids out, and acceptProposal applies that
 * proposal. The reference test first sets up a folder with a fake WAV, an M4A, a named pipe and an
 * already analysed reference. It then checks that rejected paths fail with no result, while a
 * passing path only starts an analysis.
 */
#include "RequestFixture.h"

#include "bridge/plugin/BridgeSources.h"
#include "helpers/ReferenceAnalysis.h"
#include "helpers/ReferenceFiles.h"

#include <sys/stat.h>

namespace
{
    // The reply's "alle" list as one-line JSON text, so name order is compared exactly.
    juce::String names (const juce::var& reply) { return juce::JSON::toString (reply["alle"], true); }
} // namespace

TEST_F (RequestTest, SnapshotsAreStoredTrimmedCutAndInNameOrder)
{
    // Surrounding blanks are trimmed, so "  A  " is stored as "A" and logged under that name.
    const auto saved = call ("schnappschuss_speichern", R"({"name": "  A  "})");
    EXPECT_EQ (json (saved.result), canonical (R"({"gespeichert": "A", "alle": ["A"]})"));
    EXPECT_TRUE (aiBridge->log[0].endsWith (utf8 ("Schnappschuss »A« gespeichert")));

    const auto longName = juce::String::repeatedString ("L", 50);
    // A 50-character name is stored under its first 40 characters.
    EXPECT_EQ (call ("schnappschuss_speichern", "{\"name\": \"" + longName + "\"}").result["gespeichert"].toString(),
               longName.substring (0, 40));

    // A blank, a missing and an empty name all fail with the same error.
    for (const auto* blank : { R"({"name": "   "})", R"({})", R"({"name": ""})" })
        EXPECT_EQ (call ("schnappschuss_speichern", blank).error, "Name fehlt") << blank;

    // A name that is no text is stored under its JSON text, never under an object's address.
    EXPECT_EQ (call ("schnappschuss_speichern", R"({"name": {"a": 1}})").result["gespeichert"].toString(), R"({"a": 1})");

    // The same 50 characters load what was saved under its first 40.
    setValue ("out_gain", 3.0f);
    // out_gain is raised after saving, so the load proposes returning it from +3.0 dB to its
    // stored 0.0 dB. Loading by the full 50-character name finds the snapshot, so the name is cut
    // the same way on loading.
    const auto loaded = call ("schnappschuss_laden", "{\"name\": \"" + longName + "\"}");
    ASSERT_TRUE (loaded.error.isEmpty()) << loaded.error;
    EXPECT_EQ (json (loaded.result["aenderungen"]),
               canonical (R"([{"id": "out_gain", "name": "Ausgang", "von": "+3.0 dB", "nach": "0.0 dB"}])"));
}

TEST_F (RequestTest, TwelveSnapshotsAtMostTheFirstNameMakesRoom)
{
    for (char c = 'B'; c <= 'M'; ++c)
        call ("schnappschuss_speichern", juce::String ("{\"name\": \"") + c + "\"}");

    // Names B to M fill all twelve places.
    EXPECT_EQ (aiBridge->snapshots.size(), 12u);

    // C is present: it is replaced, nothing is erased.
    setValue ("out_gain", 2.0f);
    // Saving under a name already present replaces that snapshot, and the list stays the same.
    EXPECT_EQ (names (call ("schnappschuss_speichern", R"({"name": "C"})").result),
               canonical (R"(["B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M"])"));
    // Reads the stored state tree directly, to show that the new value 2.0 replaced the old one.
    EXPECT_FLOAT_EQ ((float) aiBridge->snapshots.at ("C").state.getChildWithProperty ("id", "out_gain").getProperty ("value"), 2.0f);

    // A is new: B, the first name, goes.
    EXPECT_EQ (names (call ("schnappschuss_speichern", R"({"name": "A"})").result),
               canonical (R"(["A", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M"])"));

    // Code-point order: upper case before lower case, umlauts after both.
    call ("schnappschuss_speichern", R"({"name": "a"})");
    // Each save of a new name evicts the first name in code-point order, even one saved just
    // before. Tracing: "a" evicts A, "Ä" evicts C, and "Z" evicts D.
    call ("schnappschuss_speichern", utf8 (R"({"name": "Ä"})"));
    EXPECT_EQ (names (call ("schnappschuss_speichern", R"({"name": "Z"})").result),
               canonical (utf8 (R"(["E", "F", "G", "H", "I", "J", "K", "L", "M", "Z", "a", "Ä"])")));
}

TEST_F (RequestTest, LoadingASnapshotProposesOnlyWhatDiffersThroughTheChangeRules)
{
    // With no snapshots the error lists "keine"; otherwise it lists the names, comma-separated in
    // name order.
    EXPECT_EQ (call ("schnappschuss_laden", R"({"name": "X"})").error, "Schnappschuss nicht gefunden. Vorhanden: keine");

    call ("schnappschuss_speichern", R"({"name": "Vorher"})");
    call ("schnappschuss_speichern", R"({"name": "Anders"})");

    const auto unchanged = call ("schnappschuss_laden", R"({"name": "Vorher"})");
    // A snapshot equal to the current state fails with an error instead of filing an empty
    // proposal.
    EXPECT_EQ (unchanged.error, utf8 ("Keine Änderung: alle Werte stehen schon so.")) << json (unchanged.result);
    EXPECT_EQ (call ("schnappschuss_laden", R"({"name": "Nachher"})").error,
               "Schnappschuss nicht gefunden. Vorhanden: Anders, Vorher");

    // Locked ids are never proposed back, whatever they hold now.
    setValue ("compare", 1.0f);
    setValue ("ast_tone", 4.0f);
    // Changes to the locked ids compare and ast_tone alone still count as no change.
    EXPECT_EQ (call ("schnappschuss_laden", R"({"name": "Vorher"})").error, utf8 ("Keine Änderung: alle Werte stehen schon so."));

    setOrder ({ 1, 0, 2, 3, 4, 5, 6, 7, 8 });
    setValue ("eq_b2_gain", 6.0f);
    setValue ("max_ceiling", -2.0f);

    // The name is trimmed on loading too. "begruendung" is appended to the proposal's reason, and
    // the calling client is recorded with it.
    const auto reply = call ("schnappschuss_laden", R"({"name": " Vorher ", "begruendung": "Zurück zum Anfang"})", "Claude");
    ASSERT_TRUE (reply.error.isEmpty()) << reply.error;
    EXPECT_EQ (json (reply.result["aenderungen"]),
               canonical (R"([{"id": "eq_b2_gain", "name": "EQ 2 Gain", "von": "+6.0 dB", "nach": "0.0 dB"},
                              {"id": "max_ceiling", "name": "Maximizer Decke", "von": "-2.0 dB", "nach": "-1.0 dB"}])"));
    // When the chain order differs, the whole stored order is proposed, by module names.
    EXPECT_EQ (json (reply.result["neue_reihenfolge"]),
               canonical (R"(["Equalizer", "Match-EQ", "Tonbalance", "Dynamik", "Bassfokus", "Impact", "Exciter", "Imager", "Maximizer"])"));
    EXPECT_EQ (aiBridge->proposals.back().reason, utf8 ("Schnappschuss »Vorher« laden. Zurück zum Anfang"));
    EXPECT_EQ (aiBridge->proposals.back().client, "Claude");

    // The proposal is accepted by the index returned in "vorschlag".
    aiBridge->acceptProposal ((int) reply.result["vorschlag"]);
    EXPECT_FLOAT_EQ (valueOf ("eq_b2_gain"), 0.0f);
    EXPECT_EQ (processor.getOrder()[0], 0);
    // The locked value set earlier survives accepting the proposal.
    EXPECT_FLOAT_EQ (valueOf ("compare"), 1.0f);

    // A stored ceiling of 0 dB comes back under the safety limit, even right after saving.
    setValue ("max_ceiling", 0.0f);
    call ("schnappschuss_speichern", R"({"name": "Decke"})");
    // Although the current value equals the stored 0 dB, a change to -0.1 dB is proposed and
    // marked "begrenzt", because the safety limit moves the target away from the current value.
    EXPECT_EQ (json (call ("schnappschuss_laden", R"({"name": "Decke"})").result["aenderungen"]),
               canonical (R"([{"id": "max_ceiling", "name": "Maximizer Decke", "von": "0.0 dB", "nach": "-0.1 dB", "begrenzt": true}])"));
}

TEST_F (RequestTest, AReferenceFileIsCheckedBeforeTheAnalysisIsAskedFor)
{
    const auto folder = home.folder.getChildFile ("Songs");
    folder.createDirectory();
    const auto wav = folder.getChildFile ("Mix FINAL.WAV");
    const auto m4a = folder.getChildFile ("Mix.m4a");
    // The WAV file only holds the text "RIFF", so it passes the name checks but is not audio.
    wav.replaceWithText ("RIFF");
    m4a.replaceWithText ("....");
    const auto pipe = folder.getChildFile ("rohr.wav");
    // A named pipe, which the checks must reject before an analysis tries to open it.
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);

    // A reference in place before the requests come.
    testing_support::TemporaryFolder audio;
    // Two seconds of a mono 48 kHz sine at 16 bits, loaded and analysed so that a reference is in
    // place.
    const auto longReference = testing_support::writeAudioFileIn (audio, "lang.wav", 48000.0, 1, 48000 * 2, [] (int, juce::int64 i)
                                               { return 0.3f * (float) std::sin (0.05 * (double) i); }, 16);
    ASSERT_TRUE (processor.loadReference (longReference));

    ASSERT_TRUE (testing_support::waitForReference (processor));

    // A folder, a missing file, a relative path and an empty path all get the same "not found"
    // error. A readable file with an unsupported extension gets the format error, and the pipe is
    // named in its error.
    const struct { juce::String path; const char* expectedError; } cases[] = {
        { folder.getFullPathName(), "Datei nicht gefunden (absoluten Pfad angeben)" },
        { folder.getChildFile ("fehlt.wav").getFullPathName(), "Datei nicht gefunden (absoluten Pfad angeben)" },
        { "Songs/Mix FINAL.WAV", "Datei nicht gefunden (absoluten Pfad angeben)" },
        { "", "Datei nicht gefunden (absoluten Pfad angeben)" },
        { m4a.getFullPathName(), "Nur WAV, AIFF, FLAC, MP3 oder OGG" },
        // Would block the analysis that opens it.
        { pipe.getFullPathName(), "rohr.wav: ist eine Pipe, keine Datei" },
    };

    for (const auto& c : cases)
    {
        // The parameter object is built directly, so "pfad" arrives as a string var, the empty one
        // included, without passing through JSON text.
        auto parameter = juce::var (new juce::DynamicObject());
        parameter.getDynamicObject()->setProperty ("pfad", c.path);
        juce::String error;
        const auto result = aiBridge->handleRequest ("referenz_laden", parameter, "KI", error);
        EXPECT_EQ (error, utf8 (c.expectedError)) << c.path;
        // A rejected path returns no result at all, only the error.
        EXPECT_TRUE (result.isVoid());
    }

    // A missing "pfad" is treated like an empty one.
    EXPECT_EQ (call ("referenz_laden", "{}").error, utf8 ("Datei nicht gefunden (absoluten Pfad angeben)"));

    // A file that passes both checks starts an analysis; "analyse" follows it.
    EXPECT_EQ (json (call ("referenz_laden", "{\"pfad\": " + juce::JSON::toString (wav.getFullPathName()) + "}").result),
               canonical (R"x({"status": "wird analysiert – danach mit analyse prüfen (referenz.wird_analysiert = false)"})x"));

    // That file is no audio: the analysis ends without replacing the reference "analyse" reports.
    ASSERT_TRUE (testing_support::waitForReference (processor));

    // The failed analysis of the fake WAV leaves the earlier reference loaded, and no analysis is
    // still running.
    const auto reading = bridge::readMatchReference (processor);
    EXPECT_TRUE (reading.loaded);
    EXPECT_EQ (reading.name, "lang.wav");
    EXPECT_FALSE (reading.analysing);
}

TEST_F (RequestTest, ASnapshotOfARestoredStateReadsItsStoredValuesAsNumbers)
{
    // A state restored from the host carries its values as text; they must load as the numbers
    // they are, not as 0.
    setValue ("out_gain", -4.5f);
    setValue ("max_ceiling", -0.3f);
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    // A round trip through the host state turns the stored parameter values into text.
    processor.setStateInformation (state.getData(), (int) state.getSize());

    call ("schnappschuss_speichern", R"({"name": "Host"})");
    // Confirms that the snapshot really holds a string, so the next two checks exercise reading
    // text as a number.
    ASSERT_TRUE (aiBridge->snapshots.at ("Host").state.getChildWithProperty ("id", "out_gain").getProperty ("value").isString());
    // No change is found, so "-4.5" was read as -4.5 and not as 0.
    EXPECT_EQ (call ("schnappschuss_laden", R"({"name": "Host"})").error, utf8 ("Keine Änderung: alle Werte stehen schon so."));

    setValue ("out_gain", 0.0f);
    // The proposed target is the stored text value, shown as -4.5 dB.
    EXPECT_EQ (json (call ("schnappschuss_laden", R"({"name": "Host"})").result["aenderungen"]),
               canonical (R"([{"id": "out_gain", "name": "Ausgang", "von": "0.0 dB", "nach": "-4.5 dB"}])"));
}
