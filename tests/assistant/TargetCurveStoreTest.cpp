/*
 * Tests the store that keeps target curves as JSON files in a per-user curve folder: saving,
 * loading, listing, unique naming and parsing. makeSong and makeCurve build songs with a linear
 * tilt over the bands and fill the curve's derived fields with aggregateCurve, so expected values
 * follow from the same inputs. Any change to a curve's songs must be followed by aggregateCurve
 * before saving, as the tests do. Each test that touches the folder first creates a ScopedHome.
 * The tests cover the file's exact format, round trips, names that map to one file name, hostile
 * or malformed files, named pipes and saves cut short.
 */
#include "assistant/TargetCurveStore.h"
#include "assistant/SongAnalysis.h"
#include "helpers/BlockingPipe.h"
#include "helpers/ScopedHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <sys/stat.h>

namespace
{
    // Band i gets -20 - tilt*(i-17)*0.37 dB, so band 17 sits at -20 dB for any tilt and tilt sets
    // the slope. For example, tilt 1 gives band 0 = -20 + 6.29 = -13.71 and band 30 = -20 - 4.81 =
    // -24.81.
    targets::Song makeSong (const juce::String& name, float tilt)
    {
        targets::Song song;
        song.name = name;
        song.path = "/musik/" + name + ".wav";

        for (int i = 0; i < bandCurveSize; ++i)
            song.bandDb[(size_t) i] = -20.0f - tilt * (float) (i - 17) * 0.37f;

        // -9.37f and -10.37f have no exact float value, which lets the format test tell the
        // float's double from the decimal.
        song.lufs = -9.37f;
        song.lra = 5.5f;
        song.truePeak = -0.3f;
        song.crest = 8.25f;
        song.sideToMid[0] = -20.0f;
        song.sideToMid[1] = -10.37f;
        song.sideToMid[2] = -8.0f;
        return song;
    }

    // Song i (from 0) is named "Song i+1" with tilt 1 + 0.5*i, so the default two songs have tilts
    // 1.0 and 1.5.
    targets::Curve makeCurve (const juce::String& name, int songs = 2)
    {
        targets::Curve curve;
        curve.name = name;

        for (int i = 0; i < songs; ++i)
            curve.songs.push_back (makeSong ("Song " + juce::String (i + 1), 1.0f + 0.5f * (float) i));

        targets::aggregateCurve (curve);
        return curve;
    }

    // Creates the folder first, so a hand-written file can be placed there before any saveCurve
    // has made it.
    juce::File folderFile (const juce::String& fileName)
    {
        targets::curveFolder().createDirectory();
        return targets::curveFolder().getChildFile (fileName);
    }

    // Rounds to two decimals in float arithmetic and only then widens to double, matching what a
    // saved and reloaded value holds.
    double storedFloat (float value) { return (double) (std::round (value * 100.0f) / 100.0f); }
} // namespace

TEST (TargetCurveFile, IsCrLfJsonWithTheKeysInOrderAndFloatRoundedNumbers)
{
    // The curve's name holds a dot, so its file name differs from the name (see the file name
    // cases in FileNamesListingAndUniqueNames).
    ScopedHome home;
    const auto curve = makeCurve ("Pop.2024");
    ASSERT_TRUE (targets::saveCurve (curve));

    const auto file = targets::curveFolder().getChildFile ("Pop_2024.json");
    EXPECT_TRUE (targets::curveFolder().getFullPathName().endsWith ("Brannvik Audio/Glanzwerk/Zielkurven"));
    ASSERT_TRUE (file.existsAsFile());

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    const auto text = bytes.toString();
    EXPECT_EQ (text[0], '{') << "no byte order mark";

    int lineFeeds = 0;
    for (int i = 0; i < text.length(); ++i)
    {
        if (text[i] == '\n')
        {
            ++lineFeeds;
            // Each line feed must follow a carriage return. text[0] is '{', so i is at least 1
            // whenever a '\n' is found and i - 1 stays in range.
            EXPECT_EQ (text[i - 1], '\r') << "at " << i;
        }
    }
    // Every array element of the nested song arrays sits on its own line.
    EXPECT_GT (lineFeeds, 2 * 31 * 2);

    juce::var json;
    ASSERT_TRUE (juce::JSON::parse (text, json).wasOk());
    const juce::StringArray keys { "format", "name", "terzen_hz", "kurve_db", "streuung_db", "lufs", "lra",
                                   "true_peak", "crest", "seite_zu_mitte", "songs" };
    // JUCE keeps an object's properties in parse order, so comparing by index checks the order of
    // the keys in the file.
    const auto& properties = json.getDynamicObject()->getProperties();
    ASSERT_EQ (properties.size(), keys.size());
    for (int i = 0; i < keys.size(); ++i)
        EXPECT_EQ (properties.getName (i).toString(), keys[i]);

    EXPECT_EQ ((int) json["format"], 1);
    EXPECT_EQ (json["name"].toString(), "Pop.2024");
    // The 31 values under terzen_hz must be these whole numbers in this order.
    const int hz[] = { 20, 25, 31, 39, 50, 63, 79, 99, 125, 157, 198, 250, 315, 397, 500, 630, 794, 1000, 1260,
                       1587, 2000, 2520, 3175, 4000, 5040, 6350, 8000, 10079, 12699, 16000, 20159 };
    for (int i = 0; i < 31; ++i)
        EXPECT_EQ ((int) json["terzen_hz"][i], hz[i]);

    const auto& song = json["songs"][0];
    const juce::StringArray songKeys { "name", "pfad", "terzen_db", "lufs", "lra", "true_peak", "crest", "seite_zu_mitte", "verwenden" };
    for (int i = 0; i < songKeys.size(); ++i)
        EXPECT_EQ (song.getDynamicObject()->getProperties().getName (i).toString(), songKeys[i]);

    // 2-decimal values are rounded in float and written as that float's double.
    // (The text carries about 15 significant digits: enough to tell the float's double from -10.37.)
    EXPECT_NEAR ((double) song["seite_zu_mitte"][1], storedFloat (-10.37f), 1e-12);
    // The stored value must not be the decimal -10.37 itself, only the double of the rounded
    // float.
    EXPECT_GT (std::abs ((double) song["seite_zu_mitte"][1] + 10.37), 1e-8);
    EXPECT_NEAR ((double) song["terzen_db"][0], storedFloat (curve.songs[0].bandDb[0]), 1e-12);
    EXPECT_NEAR ((double) song["lufs"], (double) -9.37f, 1e-12);
    EXPECT_NEAR ((double) json["kurve_db"][3], storedFloat (curve.curveDb[3]), 1e-12);
    EXPECT_TRUE ((bool) song["verwenden"]);
    // A count of songs is never written, whatever the curve's songCount holds.
    EXPECT_FALSE (json.hasProperty ("songs_anzahl"));
}

TEST (TargetCurveFile, ReadsBackWhatWasSaved)
{
    ScopedHome home;
    auto curve = makeCurve ("Rock", 3);
    // Switching a song off changes the derived fields, so aggregateCurve runs again before the
    // save.
    curve.songs[1].use = false;
    targets::aggregateCurve (curve);
    ASSERT_TRUE (targets::saveCurve (curve));

    targets::Curve loaded;
    ASSERT_TRUE (targets::loadCurve ("Rock", loaded));
    EXPECT_EQ (loaded.name, "Rock");
    ASSERT_EQ (loaded.songs.size(), 3u);
    // songCount counts only songs still in use: 3 songs with one switched off give 2.
    EXPECT_EQ (loaded.songCount, 2);
    EXPECT_FALSE (loaded.songs[1].use);
    EXPECT_EQ (loaded.songs[2].path, curve.songs[2].path);

    for (int i = 0; i < bandCurveSize; ++i)
    {
        // Exact equality: a loaded band is the same float that storedFloat yields from the saved
        // value.
        EXPECT_EQ (loaded.songs[0].bandDb[(size_t) i], (float) storedFloat (curve.songs[0].bandDb[(size_t) i]));
        // The 0.01 tolerance covers the two-decimal rounding of the stored curve and spread.
        EXPECT_NEAR (loaded.curveDb[(size_t) i], curve.curveDb[(size_t) i], 0.01f);
        EXPECT_NEAR (loaded.spreadDb[(size_t) i], curve.spreadDb[(size_t) i], 0.01f);
    }

    EXPECT_FLOAT_EQ (loaded.lufs, curve.lufs);
    EXPECT_FLOAT_EQ (loaded.sideToMid[1], (float) storedFloat (-10.37f));
    EXPECT_TRUE (targets::curveExists ("Rock"));
    EXPECT_FALSE (targets::curveExists ("Jazz"));

    targets::Curve untouched;
    untouched.name = "bleibt";
    // A failed load must leave the target as it was, checked through its name.
    EXPECT_FALSE (targets::loadCurve ("Jazz", untouched));
    EXPECT_EQ (untouched.name, "bleibt");
}

TEST (TargetCurveFile, StoredValuesCountOnlyWithoutSongs)
{
    const auto withSongs = juce::JSON::parse (R"({"name":"A","kurve_db":[9,9,9],"lufs":-3,"songs_anzahl":40,
        "songs":[{"name":"s","terzen_db":[-20,-20,-20,-20,-20,-20,-20,-20,-20,-20,-20,-20,-20,-20,-20,-20,-20,-20,-20,-20],"lufs":-8}]})");
    const auto withoutSongs = juce::JSON::parse (R"({"name":"B","kurve_db":[9,8],"lufs":-3,"songs_anzahl":40,"songs":[]})");
    const auto absentSongs = juce::JSON::parse (R"({"name":"C","seite_zu_mitte":[1,2,3,4],"true_peak":"-2.5"})");

    const auto a = targets::curveFromJson (withSongs);
    ASSERT_EQ (a.songs.size(), 1u);
    // With songs present, the count and the levels come from the songs: 1 song instead of the
    // stored 40, and lufs -8 instead of the stored -3.
    EXPECT_EQ (a.songCount, 1);
    EXPECT_FLOAT_EQ (a.lufs, -8.0f);
    // Recomputed, not the stored 9: bands 11 … 19 at -20 dB and 20 … 23 at 0 dB set the midrange mean.
    EXPECT_FLOAT_EQ (a.curveDb[0], -20.0f + 9.0f * 20.0f / 13.0f);
    // A 20-entry array fills bands 0 … 19; bands 20 … 30 stay at 0 dB.
    EXPECT_FLOAT_EQ (a.songs[0].bandDb[19], -20.0f);
    EXPECT_FLOAT_EQ (a.songs[0].bandDb[20], 0.0f);
    EXPECT_FLOAT_EQ (a.songs[0].bandDb[30], 0.0f);

    // An empty songs array makes the stored values count: songs_anzahl 40, and kurve_db gives 9
    // and 8 with the bands after it at 0 dB.
    const auto b = targets::curveFromJson (withoutSongs);
    EXPECT_EQ (b.songCount, 40);
    EXPECT_FLOAT_EQ (b.curveDb[0], 9.0f);
    EXPECT_FLOAT_EQ (b.curveDb[1], 8.0f);
    EXPECT_FLOAT_EQ (b.curveDb[2], 0.0f);
    EXPECT_FLOAT_EQ (b.lufs, -3.0f);

    // Without a songs key, a missing songs_anzahl reads as 0, seite_zu_mitte takes only its first
    // three of four entries, and a missing lufs reads as -11.
    const auto c = targets::curveFromJson (absentSongs);
    EXPECT_EQ (c.songCount, 0);
    EXPECT_FLOAT_EQ (c.sideToMid[2], 3.0f);
    EXPECT_FLOAT_EQ (c.truePeak, -2.5f) << "numeric text is read as its number";
    EXPECT_FLOAT_EQ (c.lufs, -11.0f);

    // A curve file never holds "songs_anzahl": saved without songs it reloads with no count.
    ScopedHome home;
    targets::Curve songless;
    songless.name = "Ohne Songs";
    // The count set here is not written, because the file never holds songs_anzahl.
    songless.songCount = 12;
    ASSERT_TRUE (targets::saveCurve (songless));
    targets::Curve reloaded;
    ASSERT_TRUE (targets::loadCurve ("Ohne Songs", reloaded));
    EXPECT_EQ (reloaded.songCount, 0);
}

TEST (TargetCurveStore, FileNamesListingAndUniqueNames)
{
    ScopedHome home;

    const struct { const char* name; const char* fileName; } fileNames[] = {
        { "Pop.2024", "Pop_2024.json" },
        { "AC/DC: \"Best\"?", "ACDC Best.json" },
        { "...", "___.json" },
        { "?*", "_.json" },
    };

    // Worked mappings: each dot becomes an underscore; slash, colon, quotes and question mark are
    // dropped, so "AC/DC: \"Best\"?" gives "ACDC Best"; a name with nothing left, such as "?*",
    // gives one underscore.
    for (const auto& f : fileNames)
        EXPECT_EQ (targets::curveFileName (f.name), f.fileName) << f.name;

    ASSERT_TRUE (targets::saveCurve (makeCurve ("AC/DC: \"Best\"?")));
    ASSERT_TRUE (targets::saveCurve (makeCurve ("Kurve 10")));
    ASSERT_TRUE (targets::saveCurve (makeCurve ("kurve 2")));
    ASSERT_TRUE (targets::saveCurve (makeCurve ("rock")));
    ASSERT_TRUE (targets::saveCurve (makeCurve ("Rock 2")));
    // A copy of a file under another file name lists its name twice; the file name is not used.
    ASSERT_TRUE (targets::curveFolder().getChildFile ("rock.json").copyFileTo (folderFile ("Kopie.json")));

    // Names are read from the files, not from the file names, and come in case-insensitive order
    // that compares numbers by value ("kurve 2" before "Kurve 10").
    EXPECT_EQ (targets::listCurves(), juce::StringArray ({ "AC/DC: \"Best\"?", "kurve 2", "Kurve 10", "rock", "rock", "Rock 2" }));

    // Worked cases: the wanted name is trimmed; "Rock" clashes with "rock" regardless of case and
    // "Rock 2" is taken, so the result is "Rock 3". A taken "kurve 2" gets " 2" appended rather
    // than raised. A blank name becomes the default name, and a long one is cut to 40 characters.
    const struct { const char* wanted; const char* unique; } names[] = {
        { "  Rock \t", "Rock 3" },
        { "kurve 2", "kurve 2 2" },
        { "Jazz", "Jazz" },
        { "", "Meine Zielkurve" },
        { "   ", "Meine Zielkurve" },
        { "Eine Zielkurve mit einem sehr langen Namen, der abgeschnitten wird", "Eine Zielkurve mit einem sehr langen Nam" },
    };

    for (const auto& n : names)
        EXPECT_EQ (targets::uniqueCurveName (n.wanted), n.unique) << n.wanted;

    ASSERT_TRUE (targets::saveCurve (makeCurve ("Meine Zielkurve")));
    // Once the default name is taken, it gets the suffix 2 like any other name.
    EXPECT_EQ (targets::uniqueCurveName (""), "Meine Zielkurve 2");
}

TEST (TargetCurveStore, NamesSharingAFileNeverOverwriteEachOther)
{
    ScopedHome home;
    ASSERT_TRUE (targets::saveCurve (makeCurve ("Pop.2024", 2)));
    ASSERT_TRUE (targets::saveCurve (makeCurve ("Rock?", 2)));
    ASSERT_TRUE (targets::saveCurve (makeCurve ("Jazz", 2)));

    const struct { const char* other; const char* owner; } clashes[] = {
        { "Pop_2024", "Pop.2024" },   // the dot becomes an underscore
        { "Rock", "Rock?" },          // differs only in a character illegal in file names
        { "Rock*", "Rock?" },
    };

    for (const auto& c : clashes)
    {
        // Saving a different name that maps to an existing curve's file fails, and that file keeps
        // its two songs.
        EXPECT_FALSE (targets::saveCurve (makeCurve (c.other, 1))) << c.other;
        targets::Curve kept;
        ASSERT_TRUE (targets::loadCurve (c.owner, kept));
        EXPECT_EQ (kept.name, c.owner);
        EXPECT_EQ (kept.songs.size(), 2u) << "the first curve's file is intact";
        // uniqueCurveName treats a name as taken when its file name is taken, even though the name
        // itself is free.
        EXPECT_EQ (targets::uniqueCurveName (c.other), juce::String (c.other) + " 2") << c.other;
    }

    // Names whose file names differ only in case are one file on Windows.
    EXPECT_EQ (targets::uniqueCurveName ("pop_2024"), "pop_2024 2");
    EXPECT_EQ (targets::uniqueCurveName ("JAZZ"), "JAZZ 2");

    // The curve itself may always be saved again (a song switched off).
    auto jazz = makeCurve ("Jazz", 2);
    jazz.songs[0].use = false;
    // Saving under the name a file already holds replaces that file; the reload shows the change
    // and a songCount of 1.
    ASSERT_TRUE (targets::saveCurve (jazz));
    targets::Curve reloaded;
    ASSERT_TRUE (targets::loadCurve ("Jazz", reloaded));
    EXPECT_FALSE (reloaded.songs[0].use);
    EXPECT_EQ (reloaded.songCount, 1);
}

TEST (TargetCurveStore, StoredCurvesNameTheirOwnFilesAlsoWhenNamesRepeat)
{
    ScopedHome home;
    ASSERT_TRUE (targets::saveCurve (makeCurve ("Mix", 2)));
    ASSERT_TRUE (targets::saveCurve (makeCurve ("Alt", 1)));

    // A copy whose name was changed by hand to the name the first file holds.
    const auto folder = targets::curveFolder();
    const auto copyFile = folder.getChildFile ("Kopie.json");
    // saveCurveToFile writes to the file it is given, whatever that file's name, so two files now
    // hold "Mix".
    ASSERT_TRUE (targets::saveCurveToFile (makeCurve ("Mix", 3), copyFile));

    const auto stored = targets::listStoredCurves();
    ASSERT_EQ (stored.size(), 3u);
    // Entries come sorted by name; the two "Mix" entries are ordered here by file name, Kopie.json
    // before Mix.json.
    const char* const expected[][2] = { { "Alt", "Alt.json" }, { "Mix", "Kopie.json" }, { "Mix", "Mix.json" } };

    for (size_t i = 0; i < stored.size(); ++i)
    {
        EXPECT_EQ (stored[i].name, expected[i][0]) << i;
        EXPECT_EQ (stored[i].file.getFileName(), expected[i][1]) << i;
    }

    EXPECT_EQ (targets::listCurves(), juce::StringArray ({ "Alt", "Mix", "Mix" }));

    // Each file reads as its own curve; saving goes back to the file it is given.
    targets::Curve copy;
    ASSERT_TRUE (targets::loadCurveFile (copyFile, copy));
    EXPECT_EQ (copy.songs.size(), 3u);
    copy.songs[0].use = false;
    targets::aggregateCurve (copy);
    // Saving back works because the file already holds the same curve name.
    ASSERT_TRUE (targets::saveCurveToFile (copy, copyFile));

    targets::Curve original, again;
    ASSERT_TRUE (targets::loadCurve ("Mix", original));
    EXPECT_EQ (original.songs.size(), 2u);
    ASSERT_TRUE (targets::loadCurveFile (copyFile, again));
    // The copy keeps its own change: 3 songs with one switched off give 2, while Mix.json still
    // has 2 songs.
    EXPECT_EQ (again.songCount, 2);

    // A file of another curve is refused as saveCurve refuses it; a missing file loads nothing.
    EXPECT_FALSE (targets::saveCurveToFile (makeCurve ("Alt", 1), copyFile));
    EXPECT_FALSE (targets::loadCurveFile (folder.getChildFile ("fehlt.json"), again));
    EXPECT_FALSE (targets::loadCurveFile (juce::File(), again));
    // Neither failed load touched the target.
    EXPECT_EQ (again.songCount, 2);
}

TEST (TargetCurveStore, HostileFilesAreLeftOutQuicklyAndBadValuesReadAsDefaults)
{
    ScopedHome home;
    ASSERT_TRUE (targets::saveCurve (makeCurve ("Gut")));

    // Files that are not curves: never listed, never loaded.
    const struct { const char* fileName; juce::String text; } refused[] = {
        { "Tief.json", "{\"name\":\"Tief\",\"songs\":" + juce::String::repeatedString ("[", 100000) + juce::String::repeatedString ("]", 100000) + "}" },
        { "Schluessel.json", [] {
              std::string text ("{\"name\":\"Schluessel\"");
              for (int i = 0; i < 200000; ++i)
                  text += ",\"k" + std::to_string (i) + "\":0";
              return juce::String (text + "}");
          }() },
        { "Riesig.json", juce::String ("{\"name\":\"Riesig\",\"x\":\"" + std::string (50 << 20, 'a') + "\"}") },
        { "Unendlich.json", "{\"name\":\"Unendlich\",\"lufs\":1e999}" },
        { "Kaputt.json", "{\"name\":\"Kaputt\",\"songs\":[" },
        { "Ohne Namen.json", "{\"lufs\":-9}" },
        { "Objektname.json", "{\"name\":{\"a\":1}}" },
        { ".Gut_temp1234abcd.json", "{\"name\":\"Halb\"" },
        { ".Versteckt.json", "{\"name\":\"Versteckt\"}" },
    };

    // The text is written without a Unicode header.
    for (const auto& r : refused)
        ASSERT_TRUE (folderFile (r.fileName).replaceWithText (r.text, false, false, nullptr)) << r.fileName;

    // Curves with wrong types and numeric text that is no finite number: read with defaults.
    ASSERT_TRUE (folderFile ("Typen.json").replaceWithText (R"({"name":"Typen","lufs":"nan","lra":[1],"crest":{},
        "true_peak":"inf","seite_zu_mitte":"1,2,3","kurve_db":["nan",{},[2],true,"-4.5",null,"1e999"],"songs_anzahl":"-inf"})"));
    // A numeric name is listed as "42". The songs array keeps all 3 entries, including the bare 7.
    ASSERT_TRUE (folderFile ("42.json").replaceWithText (R"({"name":42,"songs":[7,{"name":["x"],"terzen_db":"viel",
        "lufs":"NaN","verwenden":[]},{"terzen_db":[-1e30,"Infinity",-20]}]})"));

    // Only the reading is timed, not the writing of 50 MB above.
    const auto started = std::chrono::steady_clock::now();
    // Only the three readable curves are listed, in sorted order.
    EXPECT_EQ (targets::listCurves(), juce::StringArray ({ "42", "Gut", "Typen" }));

    targets::Curve curve;
    for (const auto* name : { "Tief", "Schluessel", "Riesig", "Unendlich", "Kaputt", "Objektname" })
    {
        // The name is set before each load, so a failed load can be checked to leave the target
        // untouched.
        curve.name = "x";
        EXPECT_FALSE (targets::loadCurve (name, curve)) << name;
    }

    ASSERT_TRUE (targets::loadCurve ("Typen", curve));
    // Defaults for unreadable values: lufs -11, lra 0, crest 0, true peak -1 and a count of 0.
    EXPECT_FLOAT_EQ (curve.lufs, -11.0f);
    EXPECT_FLOAT_EQ (curve.lra, 0.0f);
    EXPECT_FLOAT_EQ (curve.crest, 0.0f);
    EXPECT_FLOAT_EQ (curve.truePeak, -1.0f);
    EXPECT_EQ (curve.songCount, 0);
    // Worked per band: "nan", {}, [2], null and "1e999" give 0, true gives 1, and "-4.5" gives
    // -4.5; band 7 lies past the array and stays 0.
    const float expectedBands[] = { 0.0f, 0.0f, 0.0f, 1.0f, -4.5f, 0.0f, 0.0f, 0.0f };
    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ (curve.curveDb[(size_t) i], expectedBands[i]) << "band " << i;

    ASSERT_TRUE (targets::loadCurve ("42", curve));
    ASSERT_EQ (curve.songs.size(), 3u);
    EXPECT_TRUE (curve.songs[1].name.isEmpty());
    // An array as the name reads as empty, "NaN" as lufs reads as -70, and an array as verwenden
    // reads as true.
    EXPECT_FLOAT_EQ (curve.songs[1].lufs, -70.0f);
    EXPECT_TRUE (curve.songs[1].use);
    EXPECT_FLOAT_EQ (curve.songs[2].bandDb[1], 0.0f);

    // The curve and spread stay finite even though song 2 holds -1e30 and "Infinity".
    for (const auto& c : { curve.curveDb, curve.spreadDb })
        for (const float v : c)
            EXPECT_TRUE (std::isfinite (v));

    // Watchdog only: the reading normally takes about 0.1 s and stays within a few seconds on a
    // busy machine, while a reader that built what it reads before refusing it would take minutes
    // on the deep and many-keyed files.
    EXPECT_LT (std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count(), 30.0);
}

TEST (TargetCurveStore, APipeNamedLikeACurveIsNeverOpened)
{
    ScopedHome home;
    ASSERT_TRUE (targets::saveCurve (makeCurve ("Gut")));
    // mkfifo makes a named pipe with owner-only access and returns 0 on success.
    ASSERT_EQ (::mkfifo (folderFile ("Rohr.json").getFullPathName().toRawUTF8(), 0600), 0);

    // Opening the pipe would wait for a writer that never comes: the editor would freeze.
    EXPECT_TRUE (testing_support::returnsWithoutOpening (folderFile ("Rohr.json"), []
    {
        // The pipe is not listed as a curve, and loading it fails.
        EXPECT_EQ (targets::listCurves(), juce::StringArray ({ "Gut" }));
        targets::Curve curve;
        EXPECT_FALSE (targets::loadCurve ("Rohr", curve));
    }));
}

TEST (TargetCurveStore, ASaveCutShortBeforeTheRenameLeavesTheOldFile)
{
    ScopedHome home;
    ASSERT_TRUE (targets::saveCurve (makeCurve ("Blues", 3)));

    // What a crash between writing and renaming leaves behind: a half-written hidden temporary file.
    ASSERT_TRUE (folderFile (".Blues_temp5f3a9c21.json").replaceWithText ("{\r\n  \"format\": 1,\r\n  \"name\": \"Blues\",\r\n  \"songs\": [\r\n"));

    // The leftover is neither listed nor in the way: the old file still loads with its 3 songs.
    EXPECT_EQ (targets::listCurves(), juce::StringArray ({ "Blues" }));
    targets::Curve loaded;
    ASSERT_TRUE (targets::loadCurve ("Blues", loaded));
    EXPECT_EQ (loaded.songs.size(), 3u);

    // A save that cannot replace its target fails and leaves no temporary file behind.
    ASSERT_TRUE (folderFile ("Soul.json").getChildFile ("Inhalt.txt").create());
    EXPECT_FALSE (targets::saveCurve (makeCurve ("Soul")));
    // findFiles matches files only, so the Soul.json folder is not counted; the count shows that
    // no temporary file is left.
    EXPECT_EQ (targets::curveFolder().findChildFiles (juce::File::findFiles, false, "*Soul*").size(), 0);

    // The next save of the curve replaces the old file.
    ASSERT_TRUE (targets::saveCurve (makeCurve ("Blues", 1)));
    ASSERT_TRUE (targets::loadCurve ("Blues", loaded));
    EXPECT_EQ (loaded.songs.size(), 1u);
}
