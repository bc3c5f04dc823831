/*
 * Tests for targets::Builder, which learns a target curve from a list of song files or from a
 * folder on a worker thread. Each test starts a build, waits until the thread stops, and then
 * takes the curve and the status text exactly once. The tests check what gets learned, what gets
 * skipped and why, the unique names chosen and saved through TargetCurveStore, and how the builder
 * refuses or cancels builds. ScopedHome gives every test its own curve folder, so names taken in
 * one test never reach another.
 */
#include "assistant/TargetCurveBuilder.h"
#include "assistant/TargetCurveStore.h"
#include "helpers/ScopedHome.h"
#include "helpers/SongFiles.h"
#include "helpers/WaitUntil.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <functional>

using song_files::TempFolder;

namespace
{
    // Used as the sample rate and also in cutOff's byte count, so any change to it affects both.
    constexpr double fs = 8000.0;

    // Short songs keep the builds quick: 8 kHz mono, 16 bits.
    juce::String writeSong (const TempFolder& temp, const juce::String& name, double seconds, double hz = 440.0)
    {
        // Length is seconds times fs samples, so 10.5 s gives 84000 samples, just past the 10 s
        // minimum that the status texts name.
        const auto file = temp.file (name);
        song_files::writeWav (file, fs, 1, (juce::int64) (seconds * fs),
                              [hz] (int, juce::int64 n) { return 0.3f * (float) std::sin (2.0 * 3.14159265358979 * hz * (double) n / fs); }, 16);
        // Returns the full path because Builder::start takes path strings, not juce::File objects.
        return file.getFullPathName();
    }

    // taken records whether takeResult handed anything over; curve and status are only meaningful
    // when it is true.
    struct Outcome
    {
        bool taken = false;
        targets::Curve curve;
        juce::String status;
    };

    Outcome finish (targets::Builder& builder)
    {
        // EXPECT rather than ASSERT, so a build that never ends is reported but the function still
        // goes on to take the result.
        EXPECT_TRUE (testing_support::waitUntil ([&] { return ! builder.isThreadRunning(); }));
        Outcome outcome;
        outcome.taken = builder.takeResult (outcome.curve, outcome.status);
        return outcome;
    }

    // The expected statuses are UTF-8 literals with », « and umlauts; decoding them as UTF-8 makes
    // them compare equal to the builder's text character by character.
    juce::String learned (const char* text) { return juce::String::fromUTF8 (text); }
} // namespace

TEST (TargetCurveBuilder, ReportsWhatItLearnedSkippedOrCouldNotUse)
{
    ScopedHome home;
    TempFolder temp;
    // 10.5 s is learned, while 9.9 s falls under the 10 s minimum and is skipped as too short.
    const auto good = writeSong (temp, "gut.wav", 10.5);
    const auto shortSong = writeSong (temp, "kurz.wav", 9.9);
    // Text with a .wav name, which the builder reports as having no readable audio format.
    temp.file ("kaputt.wav").replaceWithText ("kein Audio");
    const auto broken = temp.file ("kaputt.wav").getFullPathName();

    // Songs whose header announces 30 s while the file ends after 12 s or 4 s.
    const auto cutOff = [&] (const juce::String& name, double seconds) {
        const juce::File file (writeSong (temp, name, 30.0));
        juce::MemoryBlock bytes;
        EXPECT_TRUE (file.loadFileAsData (bytes));
        // Drops (30 − seconds) × fs × 2 bytes from the end, at 2 bytes per 16‑bit mono sample; for
        // 12 s that is 18 × 8000 × 2 = 288000 bytes, so the header still claims 0:30 but only 0:12
        // of data is left.
        EXPECT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize() - (size_t) ((30.0 - seconds) * fs) * 2));
        return file.getFullPathName();
    };
    const auto longCut = cutOff ("lang-ab.wav", 12.0);
    const auto shortCut = cutOff ("kurz-ab.wav", 4.0);

    // Indexes 3 and 8 get the short song, so the Rock case learns from 10 files and skips 2.
    juce::StringArray twelve;
    for (int i = 0; i < 12; ++i)
        twelve.add (i == 3 || i == 8 ? shortSong : good);

    // Each row lists the files, the requested name, the expected status and the song count. "  Pop
    // " shows that the name is trimmed, and "Leer" shows a build that learns nothing, so no curve
    // is saved for it.
    const struct { juce::StringArray files; const char* wanted; const char* status; int songs; } cases[] = {
        { twelve, "Rock", "»Rock« aus 10 Songs gelernt, 2 übersprungen: kurz.wav (kürzer als 10 s) und kurz.wav (kürzer als 10 s).", 10 },
        { { good, good, good }, "  Pop  ", "»Pop« aus 3 Songs gelernt.", 3 },
        { { shortSong, broken, temp.file ("fehlt.wav").getFullPathName() }, "Leer",
          "Keine brauchbare Datei gefunden (mindestens 10 s, lesbares Format). Übersprungen: kurz.wav (kürzer als 10 s), "
          "kaputt.wav (kein lesbares Audioformat) und fehlt.wav (nicht gefunden).", 0 },
        // A file cut off is learned as far as it goes, and the status says which.
        { { longCut, good, shortCut }, "Teile",
          "»Teile« aus 2 Songs gelernt, 1 übersprungen: kurz-ab.wav (kürzer als 10 s; abgeschnitten, nur 0:04 von 0:30). "
          "Davon unvollständig: lang-ab.wav (abgeschnitten, nur 0:12 von 0:30).", 2 },
    };

    // One builder runs every case, which also checks that a finished build can be followed by
    // another.
    targets::Builder builder;

    for (const auto& c : cases)
    {
        ASSERT_TRUE (builder.start (c.files, c.wanted));
        // total is set by start itself and counts every listed file, missing ones included.
        EXPECT_EQ (builder.total.load(), c.files.size());
        const auto outcome = finish (builder);
        ASSERT_TRUE (outcome.taken) << c.wanted;
        EXPECT_EQ (outcome.status, learned (c.status));
        EXPECT_EQ ((int) outcome.curve.songs.size(), c.songs);
        EXPECT_EQ (outcome.curve.songCount, c.songs);
        EXPECT_EQ (builder.processed.load(), c.files.size());
        EXPECT_TRUE (builder.currentFileName().isEmpty());
        // A curve is saved under the trimmed name only when at least one song was learned.
        EXPECT_EQ (targets::curveExists (juce::String (c.wanted).trim()), c.songs > 0) << c.wanted;

        // The result is handed over once.
        targets::Curve again;
        juce::String status;
        // A second takeResult after the first one must find nothing.
        EXPECT_FALSE (builder.takeResult (again, status));
    }

    targets::Curve saved;
    // The Rock curve from the first case is still on disk; its song names drop the file extension,
    // so "gut.wav" becomes "gut".
    ASSERT_TRUE (targets::loadCurve ("Rock", saved));
    EXPECT_EQ (saved.songs.size(), 10u);
    EXPECT_EQ (saved.songs[0].name, "gut");
}

TEST (TargetCurveBuilder, ChoosesAUniqueNameBeforeTheBuildAndSaysWhenSavingFailed)
{
    ScopedHome home;
    TempFolder temp;
    const auto good = writeSong (temp, "gut.wav", 10.5);

    targets::Curve existing;
    existing.name = "Rock";
    // An empty curve named Rock takes that name before the build starts, so the builder must
    // choose "Rock 2" and leave the old curve untouched.
    ASSERT_TRUE (targets::saveCurve (existing));

    targets::Builder builder;
    ASSERT_TRUE (builder.start ({ good }, "Rock"));
    auto outcome = finish (builder);
    EXPECT_EQ (outcome.status, learned ("»Rock 2« aus 1 Songs gelernt."));
    EXPECT_EQ (outcome.curve.name, "Rock 2");
    EXPECT_TRUE (targets::curveExists ("Rock 2"));
    targets::Curve old;
    ASSERT_TRUE (targets::loadCurve ("Rock", old));
    EXPECT_TRUE (old.songs.empty());

    // A curve folder that cannot be created: the curve is still handed over, and the status says so.
    targets::curveFolder().deleteRecursively();
    // A plain file now sits where the curve folder should be, so the folder cannot be created and
    // saving fails, yet the learned curve is still handed over.
    ASSERT_TRUE (targets::curveFolder().replaceWithText ("im Weg"));
    ASSERT_TRUE (builder.start ({ good }, "Jazz"));
    outcome = finish (builder);
    EXPECT_EQ (outcome.status, learned ("»Jazz« aus 1 Songs gelernt. Die Zielkurve konnte nicht gespeichert werden."));
    EXPECT_EQ (outcome.curve.songs.size(), 1u);
}

TEST (TargetCurveBuilder, CollectsAFoldersSongsOnItsOwnThread)
{
    ScopedHome home;
    TempFolder temp;
    // The folder holds a song, the same song again as Sub/B.WAV, and a text file. The expected
    // count of 2 shows that subfolders are searched, that the upper‑case extension is accepted,
    // and that the .txt is never counted.
    const auto folder = temp.folder.getChildFile ("Ordner");
    ASSERT_TRUE (folder.getChildFile ("Sub").createDirectory());
    song_files::writeWav (folder.getChildFile ("a.wav"), fs, 1, (juce::int64) (10.5 * fs), [] (int, juce::int64 n) { return 0.3f * (float) std::sin (0.3 * (double) n); }, 16);
    ASSERT_TRUE (folder.getChildFile ("a.wav").copyFileTo (folder.getChildFile ("Sub").getChildFile ("B.WAV")));
    ASSERT_TRUE (folder.getChildFile ("liesmich.txt").create());

    struct Case { juce::File source; const char* wantedName; const char* status; int songs; };
    // A folder that does not exist and a single non‑audio file both end with "keine Audiodateien
    // gefunden"; for a file the status quotes the name with its extension.
    const Case cases[] = {
        { folder, "Ordner", "\xc2\xbbOrdner\xc2\xab aus 2 Songs gelernt.", 2 },
        { folder.getChildFile ("a.wav"), "a", "\xc2\xbb" "a\xc2\xab aus 1 Songs gelernt.", 1 },
        { folder.getChildFile ("Sub").getChildFile ("leer"), "leer", "In \xc2\xbbleer\xc2\xab keine Audiodateien gefunden.", 0 },
        { folder.getChildFile ("liesmich.txt"), "liesmich", "In \xc2\xbbliesmich.txt\xc2\xab keine Audiodateien gefunden.", 0 },
    };

    for (const auto& c : cases)
    {
        // A fresh builder for each case keeps the names from earlier cases out of the way, since
        // every case requests a different name.
        targets::Builder builder;
        ASSERT_TRUE (builder.startFromFolder (c.source, c.wantedName));

        const auto outcome = finish (builder);
        ASSERT_TRUE (outcome.taken);
        EXPECT_EQ (outcome.status, learned (c.status));
        EXPECT_EQ ((int) outcome.curve.songs.size(), c.songs);
        // total equals the number of songs found, which shows that only audio files are queued.
        EXPECT_EQ (builder.total.load(), c.songs);
        EXPECT_EQ (builder.processed.load(), c.songs);
    }
}

TEST (TargetCurveBuilder, LearnsSongsWhoseNamesAreLatin1AndNamesThoseThatDoNotDecode)
{
    ScopedHome home;
    TempFolder temp;
    const auto folder = temp.folder.getChildFile ("Alte Freigabe");
    // Creating the parent of gut.wav creates the folder itself.
    ASSERT_TRUE (folder.getChildFile ("gut.wav").getParentDirectory().createDirectory());
    const auto song = [] (const juce::File& file) {
        song_files::writeWav (file, fs, 1, (juce::int64) (10.5 * fs), [] (int, juce::int64 n) { return 0.3f * (float) std::sin (0.3 * (double) n); }, 16);
    };
    song (folder.getChildFile ("gut.wav"));

    // Names as an old share holds them, in Latin-1 (not UTF-8): songs in the folder and in a
    // subfolder whose own name is Latin-1, and a file without audio.
    const auto latin1 = [&folder] (const char* bytes) { return folder.getFullPathName().toStdString() + "/" + bytes; };
    // mkdir and rename with raw bytes produce names that are not valid UTF-8, which juce::File
    // paths cannot express directly.
    ASSERT_EQ (::mkdir (latin1 ("Kl\xe4nge").c_str(), 0700), 0);
    song (folder.getChildFile ("a.wav"));
    song (folder.getChildFile ("b.wav"));
    // Songs are written under ASCII names through JUCE first and renamed to their byte names
    // afterwards.
    ASSERT_EQ (std::rename (folder.getChildFile ("a.wav").getFullPathName().toRawUTF8(), latin1 ("Caf\xe9.wav").c_str()), 0);
    ASSERT_EQ (std::rename (folder.getChildFile ("b.wav").getFullPathName().toRawUTF8(), latin1 ("Kl\xe4nge/M\xe4" "dchen.wav").c_str()), 0);
    ASSERT_TRUE (folder.getChildFile ("c.wav").replaceWithText ("kein Audio"));
    ASSERT_EQ (std::rename (folder.getChildFile ("c.wav").getFullPathName().toRawUTF8(), latin1 ("Gr\xfc\xdf" "e.wav").c_str()), 0);

    targets::Builder builder;
    ASSERT_TRUE (builder.startFromFolder (folder, "Alte Freigabe"));
    const auto outcome = finish (builder);
    ASSERT_TRUE (outcome.taken);
    // Three songs are learned, including the one in the byte‑named subfolder. The non‑audio file
    // is skipped, and its name appears decoded in the status.
    EXPECT_EQ (outcome.status, learned ("\xc2\xbb" "Alte Freigabe\xc2\xab aus 3 Songs gelernt, 1 \xc3\xbc" "bersprungen: "
                                        "Gr\xc3\xbc\xc3\x9f" "e.wav (kein lesbares Audioformat)."));

    juce::StringArray names;
    for (const auto& learnedSong : outcome.curve.songs)
        names.add (learnedSong.name);
    // The order of the learned songs is not asserted, so the names are sorted before they are
    // compared.
    names.sort (false);
    EXPECT_EQ (names.joinIntoString (", "), learned ("Caf\xc3\xa9, M\xc3\xa4" "dchen, gut"));
}

TEST (TargetCurveBuilder, OfAFolderWithMoreThan200SongsTakesTheFirst200ByNameAndCountsTheRest)
{
    ScopedHome home;
    TempFolder temp;
    const auto folder = temp.folder.getChildFile ("Ordner");
    ASSERT_TRUE (folder.createDirectory());

    // 300 songs named "Song 1" … "Song 300": empty but for the 200th and 201st, so only whether a
    // song is taken decides what is learned.
    for (int i = 1; i <= 300; ++i)
    {
        // Only Song 200 and Song 201 contain audio; every other file is empty.
        const auto file = folder.getChildFile ("Song " + juce::String (i) + ".wav");

        if (i == 200 || i == 201)
            song_files::writeWav (file, fs, 1, (juce::int64) (10.5 * fs), [] (int, juce::int64 n) { return 0.3f * (float) std::sin (0.3 * (double) n); }, 16);
        else
            ASSERT_TRUE (file.create());
    }

    targets::Builder builder;
    ASSERT_TRUE (builder.startFromFolder (folder, "Ordner"));
    const auto outcome = finish (builder);
    // The skip list starts with Song 1, Song 2, Song 3 rather than Song 1, Song 10, Song 100,
    // which shows that names are compared by their numbers. The first 200 are therefore Song 1 to
    // Song 200, so Song 200 is learned, Song 201 is among the 100 left out, and 199 files are
    // skipped.
    EXPECT_EQ (outcome.status, learned ("»Ordner« aus 1 Songs gelernt, 199 übersprungen: Song 1.wav (enthält keine Audiodaten), "
                                        "Song 2.wav (enthält keine Audiodaten), Song 3.wav (enthält keine Audiodaten) und 196 weitere. "
                                        "100 Songs des Ordners nicht verwendet: höchstens 200, die ersten nach Namen."));
    ASSERT_EQ (outcome.curve.songs.size(), 1u);
    EXPECT_EQ (outcome.curve.songs[0].name, "Song 200");
    // total counts only the 200 files taken, not all 300 in the folder.
    EXPECT_EQ (builder.total.load(), 200);
    EXPECT_EQ (builder.processed.load(), 200);
}

TEST (TargetCurveBuilder, APipeAmongTheSongsIsSkippedAtOnce)
{
    ScopedHome home;
    TempFolder temp;
    const auto folder = temp.folder.getChildFile ("Ordner");
    ASSERT_TRUE (folder.createDirectory());
    song_files::writeWav (folder.getChildFile ("a.wav"), fs, 1, (juce::int64) (10.5 * fs), [] (int, juce::int64 n) { return 0.3f * (float) std::sin (0.3 * (double) n); }, 16);
    // A FIFO named like a song. Opening it for reading with no writer could block, so finish only
    // returns in time if the builder skips it before reading.
    ASSERT_EQ (::mkfifo (folder.getChildFile ("rohr.wav").getFullPathName().toRawUTF8(), 0600), 0);

    targets::Builder builder;
    ASSERT_TRUE (builder.startFromFolder (folder, "Ordner"));
    const auto outcome = finish (builder);
    EXPECT_EQ (outcome.status, learned ("»Ordner« aus 1 Songs gelernt, 1 übersprungen: rohr.wav (ist eine Pipe, keine Datei)."));
    // The pipe counts as processed even though it is skipped.
    EXPECT_EQ (builder.processed.load(), 2);
}

TEST (TargetCurveBuilder, NamesEachSkippedFileWithItsReasonUpToThreeThenCountsTheRest)
{
    ScopedHome home;
    TempFolder temp;
    const auto folder = temp.folder.getChildFile ("Ordner");
    ASSERT_TRUE (folder.createDirectory());

    const auto song = [&] (const char* name, double seconds, float amplitude) {
        song_files::writeWav (folder.getChildFile (name), fs, 1, (juce::int64) (seconds * fs),
                              [=] (int, juce::int64 n) { return amplitude * (float) std::sin (0.3 * (double) n); }, 16);
    };

    song ("a.wav", 10.5, 0.3f);
    song ("b.wav", 10.5, 0.3f);
    ASSERT_TRUE (folder.getChildFile ("c-leer.wav").create());

    targets::Builder builder;
    ASSERT_TRUE (builder.startFromFolder (folder, "Ordner"));
    auto outcome = finish (builder);
    // The only build of "Ordner" so far, so it gets the plain name.
    EXPECT_EQ (outcome.status, learned ("»Ordner« aus 2 Songs gelernt, 1 übersprungen: c-leer.wav (enthält keine Audiodaten)."));

    // Every reason a song is skipped for; past the third only the count.
    song ("d-kurz.wav", 9.0, 0.3f);
    // Amplitude 0 gives a silent song of full length, which can only be skipped as too quiet.
    song ("e-still.wav", 10.5, 0.0f);
    folder.getChildFile ("f-text.mp3").replaceWithText ("kein Klang");
    ASSERT_TRUE (folder.getChildFile ("g-leer.flac").create());

    ASSERT_TRUE (builder.startFromFolder (folder, "Ordner"));
    outcome = finish (builder);
    // "Ordner" is now taken, so this build becomes "Ordner 2". It skips five files (c through g):
    // the first three are named with their reasons and the remaining two are only counted.
    EXPECT_EQ (outcome.status, learned ("»Ordner 2« aus 2 Songs gelernt, 5 übersprungen: c-leer.wav (enthält keine Audiodaten), "
                                        "d-kurz.wav (kürzer als 10 s), e-still.wav (zu leise, kaum Signal über -60 dB) und 2 weitere."));
}

TEST (TargetCurveBuilder, SkipListNamesUpToThreeFilesThenCountsTheRest)
{
    // skipList is a pure function, so it is checked on its own with counts from 0 to 5.
    const juce::StringArray all { "a.wav (r)", "b.wav (r)", "c.wav (r)", "d.wav (r)", "e.wav (r)" };
    const struct { int count; const char* expected; } cases[] = {
        { 0, "" },
        { 1, "a.wav (r)" },
        { 2, "a.wav (r) und b.wav (r)" },
        { 3, "a.wav (r), b.wav (r) und c.wav (r)" },
        { 4, "a.wav (r), b.wav (r), c.wav (r) und 1 weitere" },
        { 5, "a.wav (r), b.wav (r), c.wav (r) und 2 weitere" },
    };

    for (const auto& c : cases)
    {
        juce::StringArray skipped;

        for (int i = 0; i < c.count; ++i)
            skipped.add (all[i]);

        EXPECT_EQ (targets::BuilderTexts::skipList (skipped), c.expected) << c.count;
    }
}

TEST (TargetCurveBuilder, RefusesEmptyListsAndSecondStartsAndKeepsTheResultWhileRunning)
{
    ScopedHome home;
    TempFolder temp;
    // Each song lasts 600 s, so three of them keep the worker busy while the next calls run.
    const auto longSong = writeSong (temp, "lang.wav", 600.0);

    targets::Builder builder;
    // An empty list is refused outright and no thread starts.
    EXPECT_FALSE (builder.start ({}, "Leer"));
    EXPECT_FALSE (builder.isThreadRunning());

    // Half an hour of audio to analyse: the build is still running at the next calls. (A folder
    // without songs ends at once, so a second start right after it may well be taken.)
    ASSERT_TRUE (builder.start ({ longSong, longSong, longSong }, "Lang"));
    EXPECT_FALSE (builder.start ({ longSong }, "Zweiter"));
    EXPECT_FALSE (builder.startFromFolder (temp.folder, "Zweiter"));
    EXPECT_EQ (builder.total.load(), 3);

    targets::Curve curve;
    juce::String status;
    // No result is available while the build runs.
    EXPECT_FALSE (builder.takeResult (curve, status));
    // Waiting for the current file name makes sure the worker has begun reading before cancel is
    // set.
    EXPECT_TRUE (testing_support::waitUntil ([&] { return builder.currentFileName() == "lang.wav"; }));

    // cancel is a flag the worker polls; finish then waits for it to stop.
    builder.cancel = true;
    const auto outcome = finish (builder);
    EXPECT_EQ (outcome.status, "Abgebrochen.");
}

TEST (TargetCurveBuilder, CancelAfterThreeFilesEndsAtTheNextBlockAndSavesNothing)
{
    ScopedHome home;
    TempFolder temp;
    const auto good = writeSong (temp, "gut.wav", 10.5);
    const auto longSong = writeSong (temp, "lang.wav", 600.0);

    targets::Builder builder;
    // Three short songs finish quickly, and the long ones keep a fourth in progress when cancel
    // arrives.
    ASSERT_TRUE (builder.start ({ good, good, good, longSong, longSong, longSong }, "Abbruch"));
    ASSERT_TRUE (testing_support::waitUntil ([&] { return builder.processed.load() >= 3; }));

    // The build ends without starting another song (finish's watchdog catches one that never ends).
    builder.cancel = true;
    const auto outcome = finish (builder);

    ASSERT_TRUE (outcome.taken);
    EXPECT_EQ (outcome.status, "Abgebrochen.");
    EXPECT_TRUE (outcome.curve.songs.empty());
    // A cancelled build hands over an empty curve with no name, and nothing is saved.
    EXPECT_TRUE (outcome.curve.name.isEmpty());
    // The song being read when the request came counts as handled, never as skipped.
    EXPECT_GE (builder.processed.load(), 3);
    EXPECT_LE (builder.processed.load(), 4);
    EXPECT_FALSE (targets::curveExists ("Abbruch"));
    EXPECT_TRUE (targets::listCurves().isEmpty());
}
