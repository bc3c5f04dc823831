/*
 * Tests targets::analyseSong, which reads an audio file into a targets::Song: band levels,
 * loudness, loudness range, true peak, crest and side-to-mid ratios. It returns false for files it
 * refuses. The test signals are written with song_files::writeWav: noise, sines at an exact bin of
 * the 8192-point Hann transform, and pink noise. Because of that, the expected band levels follow
 * by arithmetic. The file also tests collectAudioFiles (order, limit, filtering, links), median,
 * aggregateCurve (mean, sample spread, fill of bands without data) and songDeviation.
 */
#include "assistant/SongAnalysis.h"
#include "assistant/AssistantTargets.h"
#include "helpers/FormatChangingStreams.h"
#include "helpers/SongFiles.h"

#include <gtest/gtest.h>

#include <cmath>

using song_files::TempFolder;
using song_files::writeWav;

namespace
{
    constexpr double pi = 3.14159265358979323846;
    // Must equal the analysis' transform size, or binSine's tones would fall between bins.
    constexpr int fftSize = 8192;

    struct Analysis
    {
        bool ok = false;
        targets::Song song;
    };

    Analysis analyse (const juce::File& file)
    {
        // Never set, so analysis runs to completion.
        const std::atomic<bool> cancel { false };
        Analysis result;
        result.ok = targets::analyseSong (file, result.song, cancel);
        return result;
    }

    // A sine whose frequency is exactly bin k of the 8192-point transform: every frame holds
    // a whole number of periods, so the periodic Hann window puts |X| = A·N/4 into bin k and half
    // of that into bins k ± 1, and nothing anywhere else.
    song_files::Signal binSine (double sampleRate, int bin, double amplitude)
    {
        // Example: at 44.1 kHz bin 4 is 44100 × 4 / 8192 ≈ 21.53 Hz.
        const double hz = bin * sampleRate / fftSize;
        return [=] (int, juce::int64 n) { return (float) (amplitude * std::sin (2.0 * pi * hz * (double) n / sampleRate)); };
    }

    // Level of a band holding the tone's own bin, in the analysis' scale:
    // (A·N/4)² / (N² · 0.375 · 0.25) = A² / 1.5.
    double toneBinLevelDb (double amplitude) { return 10.0 * std::log10 (amplitude * amplitude / 1.5); }

    // A third-octave band spans centre × (2^(1/6) - 2^(-1/6)), about 0.2316 × the centre
    // frequency.
    double bandWidthHz (int band) { return bandCentreHz (band) * (std::pow (2.0, 1.0 / 6.0) - std::pow (2.0, -1.0 / 6.0)); }

    // Every band is set to one level, with LUFS defaulting to -10.
    targets::Song songWithBands (float levelDb, float lufs = -10.0f)
    {
        targets::Song song;
        song.bandDb.fill (levelDb);
        song.lufs = lufs;
        return song;
    }
} // namespace

TEST (SongAnalysis, AcceptsTenSecondsToSixHundredAndMeasuresOnlyTheFirstSixHundred)
{
    TempFolder temp;
    // A low rate keeps the 15-minute file small.
    constexpr double fs = 8000.0;
    song_files::Noise noise (7);
    const auto music = [&] (int, juce::int64) { return 0.3f * noise.next(); };

    // The limit lies between 9.9 s (refused) and 10.0 s (accepted).
    const struct { double seconds; bool accepted; } lengths[] = { { 9.9, false }, { 10.0, true }, { 30.0, true } };

    for (const auto& l : lengths)
    {
        const auto file = temp.file ("len.wav");
        ASSERT_TRUE (writeWav (file, fs, 1, (juce::int64) (l.seconds * fs), music));

        const std::atomic<bool> cancel { false };
        targets::Song out;
        out.name = "vorher";
        EXPECT_EQ (targets::analyseSong (file, out, cancel), l.accepted) << l.seconds;
        // On success the name is the file name without its extension.
        EXPECT_EQ (out.name, l.accepted ? "len" : "vorher") << "a refused file leaves the record as it was";
    }

    // 15 minutes whose last 5 are far louder read exactly as the first 10 minutes alone:
    // bands, loudness, true peak and crest all stop at 600 s.
    const auto quietPart = [] (juce::int64 n) { return 0.2f * (float) std::sin (2.0 * pi * 440.0 * (double) n / fs); };
    ASSERT_TRUE (writeWav (temp.file ("ten.wav"), fs, 1, (juce::int64) (600 * fs),
                           [&] (int, juce::int64 n) { return quietPart (n); }, 16));
    ASSERT_TRUE (writeWav (temp.file ("fifteen.wav"), fs, 1, (juce::int64) (900 * fs),
                           [&] (int, juce::int64 n) { return n < (juce::int64) (600 * fs) ? quietPart (n) : 0.9f * noise.next(); }, 16));

    const auto ten = analyse (temp.file ("ten.wav"));
    const auto fifteen = analyse (temp.file ("fifteen.wav"));
    ASSERT_TRUE (ten.ok);
    ASSERT_TRUE (fifteen.ok);
    EXPECT_EQ (fifteen.song.bandDb, ten.song.bandDb);
    EXPECT_EQ (fifteen.song.lufs, ten.song.lufs);
    EXPECT_EQ (fifteen.song.lra, ten.song.lra);
    EXPECT_EQ (fifteen.song.truePeak, ten.song.truePeak);
    EXPECT_EQ (fifteen.song.crest, ten.song.crest);
    // Crest is peak over power, and for a sine that is 10·log10(2) ≈ 3.01 dB.
    EXPECT_NEAR (ten.song.crest, 10.0 * std::log10 (2.0), 0.01) << "a sine's peak is 3 dB above its power";
    // The song records the file's full path.
    EXPECT_EQ (fifteen.song.path, temp.file ("fifteen.wav").getFullPathName());
}

TEST (SongAnalysis, CountsOnlyFramesAboveMinusSixtyDecibelsAndNeedsTenOfThem)
{
    TempFolder temp;
    constexpr double fs = 8000.0;
    const auto length = (juce::int64) (20 * fs);
    song_files::Noise noise (3);
    // Uniform noise of peak a has the mean power a²/3.
    const auto noiseAt = [&] (double powerDb) { return (float) std::sqrt (3.0 * std::pow (10.0, powerDb / 10.0)); };

    // The frame floor is -60 dB. Noise 1 dB either side of it flips acceptance. A half second
    // (4000 samples) of loud noise gives too few frames, while 6 s (48000 samples) is enough.
    const struct { const char* what; song_files::Signal signal; bool accepted; } cases[] = {
        { "noise 1 dB below the frame floor", [&, a = noiseAt (-61.0)] (int, juce::int64) { return a * noise.next(); }, false },
        { "noise 1 dB above the frame floor", [&, a = noiseAt (-59.0)] (int, juce::int64) { return a * noise.next(); }, true },
        { "silence with a loud half second (at most 3 frames)",
          [&] (int, juce::int64 n) { return n >= 40000 && n < 44000 ? 0.5f * noise.next() : 0.0f; }, false },
        { "silence with 6 loud seconds", [&] (int, juce::int64 n) { return n >= 40000 && n < 88000 ? 0.5f * noise.next() : 0.0f; }, true },
    };

    for (const auto& c : cases)
    {
        ASSERT_TRUE (writeWav (temp.file ("q.wav"), fs, 1, length, c.signal));
        EXPECT_EQ (analyse (temp.file ("q.wav")).ok, c.accepted) << c.what;
    }
}

TEST (SongAnalysis, BandsSumTheBinsBetweenTheirEdgesAtEveryRate)
{
    TempFolder temp;
    constexpr double amplitude = 0.5;
    // The tone's bin lies at about -7.78 dB. Each neighbouring bin holds half the amplitude, so a
    // quarter of the power, which is 6.02 dB less.
    const double bin = toneBinLevelDb (amplitude);
    const double neighbour = bin + 10.0 * std::log10 (0.25);

    // At 44.1 kHz band 30 lies above 0.48 fs and reads as the -140 floor. At 48 kHz band 30 takes
    // bin k and both neighbours, 1 + 0.25 + 0.25 = 1.5 times the bin's power. At 96 kHz each bin
    // is about 11.7 Hz wide, wider than a low band, so the band gets its width's share of the bin.
    const struct { double fs; int toneBin; int band; double expectedDb; const char* what; } cases[] = {
        { 44100.0, 4, 0, bin, "band 0 at 44.1 kHz is exactly bin 4" },
        { 44100.0, 4, 1, neighbour, "band 1 at 44.1 kHz is bin 5 alone" },
        { 44100.0, 3715, 30, -140.0, "band 30 at 44.1 kHz lies above 0.48 fs" },
        { 48000.0, 3413, 30, bin + 10.0 * std::log10 (1.5), "band 30 at 48 kHz holds the tone's whole main lobe" },
        { 96000.0, 2, 0, bin + 10.0 * std::log10 (bandWidthHz (0) / (96000.0 / fftSize)), "band 0 at 96 kHz: its share of bin 2" },
        { 96000.0, 3, 2, bin + 10.0 * std::log10 (bandWidthHz (2) / (96000.0 / fftSize)), "band 2 at 96 kHz: its share of bin 3" },
        { 96000.0, 3, 0, neighbour + 10.0 * std::log10 (bandWidthHz (0) / (96000.0 / fftSize)), "band 0 at 96 kHz never reaches bin 3" },
    };

    for (const auto& c : cases)
    {
        const auto file = temp.file ("tone.wav");
        // 11 s is just over the 10 s minimum.
        ASSERT_TRUE (writeWav (file, c.fs, 1, (juce::int64) (11 * c.fs), binSine (c.fs, c.toneBin, amplitude)));
        const auto result = analyse (file);
        ASSERT_TRUE (result.ok) << c.what;
        EXPECT_NEAR (result.song.bandDb[(size_t) c.band], c.expectedDb, 0.01) << c.what;
    }
}

TEST (SongAnalysis, SideToMidFollowsTheStereoImage)
{
    TempFolder temp;
    constexpr double fs = 44100.0;
    song_files::Noise noise (11);

    // A mono file must read as essentially no side (between -1000 and -100 dB). Independent
    // equal-power channels give side as strong as mid, so the ratio is near 0 dB.
    const struct { int channels; double lowest, highest; const char* what; } cases[] = {
        { 1, -1000.0, -100.0, "a mono file has no side at all" },
        { 2, -0.5, 0.5, "independent channels of equal power have as much side as mid" },
    };

    for (const auto& c : cases)
    {
        ASSERT_TRUE (writeWav (temp.file ("s.wav"), fs, c.channels, (juce::int64) (12 * fs),
                               [&] (int, juce::int64) { return 0.3f * noise.next(); }));
        const auto result = analyse (temp.file ("s.wav"));
        ASSERT_TRUE (result.ok) << c.what;

        for (const float ratio : result.song.sideToMid)
        {
            EXPECT_GT (ratio, c.lowest) << c.what;
            EXPECT_LT (ratio, c.highest) << c.what;
        }
    }
}

TEST (SongAnalysis, PinkNoiseReadsFlatFrom40HzTo16kHz)
{
    TempFolder temp;
    constexpr double fs = 44100.0;
    // 150 s of seeded pink noise has to read within ±0.5 dB of flat.
    song_files::PinkNoise pink (2024);
    ASSERT_TRUE (writeWav (temp.file ("pink.wav"), fs, 1, (juce::int64) (150 * fs),
                           [&] (int, juce::int64) { return pink.next(); }, 24));

    const auto result = analyse (temp.file ("pink.wav"));
    ASSERT_TRUE (result.ok);
    // normaliseCurve removes the overall level, so flat bands read 0 dB.
    const auto flat = normaliseCurve (result.song.bandDb);

    for (int band = 0; band < bandCurveSize; ++band)
        if (bandCentreHz (band) >= 40.0 && bandCentreHz (band) <= 16000.0)
        {
            EXPECT_NEAR (flat[(size_t) band], 0.0f, 0.5f) << "band " << band;
        }
}

TEST (SongAnalysis, StreamsThatChangeFormatMidwayMeasureAsTheSameSongWithoutTheChange)
{
    testing_support::TemporaryFolder folder;

    for (const auto& c : testing_support::formatChanges())
    {
        SCOPED_TRACE (c.what);
        // The twin holds the same content without the format change, so its figures are the
        // reference.
        const auto stream = analyse (testing_support::writeFormatChange (folder, c));
        const auto twin = analyse (testing_support::writeFormatChangeTwin (folder, c));
        ASSERT_TRUE (twin.ok);
        ASSERT_TRUE (stream.ok) << "refused (less than 10 s decoded?)";

        // The tone's band holds the most, at the level of the same tone without the change.
        const auto& bands = stream.song.bandDb;
        // Index of the loudest band, which should hold the tone in both files.
        const auto loudest = std::max_element (bands.begin(), bands.end()) - bands.begin();
        const auto twinLoudest = std::max_element (twin.song.bandDb.begin(), twin.song.bandDb.end()) - twin.song.bandDb.begin();
        EXPECT_EQ (loudest, twinLoudest) << bandCentreHz ((int) loudest) << " Hz";
        EXPECT_NEAR (bands[(size_t) twinLoudest], twin.song.bandDb[(size_t) twinLoudest], 0.5);
        EXPECT_NEAR (stream.song.lufs, twin.song.lufs, 0.3);
    }
}

TEST (SongAnalysis, CancelBeforeABlockStopsWithoutResult)
{
    TempFolder temp;
    ASSERT_TRUE (writeWav (temp.file ("c.wav"), 8000.0, 1, 8000 * 20, [] (int, juce::int64 n) { return (float) std::sin (0.1 * (double) n); }));

    // Cancel is already set, so analysis stops before the first block. out keeps its defaults: an
    // empty name and -70 LUFS.
    const std::atomic<bool> cancel { true };
    targets::Song out;
    EXPECT_FALSE (targets::analyseSong (temp.file ("c.wav"), out, cancel));
    EXPECT_TRUE (out.name.isEmpty());
    EXPECT_EQ (out.lufs, -70.0f);
}

TEST (SongAnalysis, UnreadableFilesAreRefused)
{
    TempFolder temp;
    // A text file with a .wav name, an empty .flac and a missing file are each refused.
    temp.file ("text.wav").replaceWithText ("kein Audio");
    temp.file ("empty.flac").create();

    for (const auto* name : { "text.wav", "empty.flac", "missing.wav" })
        EXPECT_FALSE (analyse (temp.file (name)).ok) << name;
}

TEST (CollectAudioFiles, TakesTheFirst200SongsByNameInNaturalOrderAndCountsTheRest)
{
    TempFolder temp;
    juce::StringArray expected;

    // "Song 1" … "Song 300" in both letter cases, written last to first; numbers in natural order.
    for (int i = 300; i >= 1; --i)
        temp.file (juce::String (i % 2 == 0 ? "Song " : "song ") + juce::String (i) + ".wav").create();

    for (int i = 1; i <= 200; ++i)
        expected.add (temp.file (juce::String (i % 2 == 0 ? "Song " : "song ") + juce::String (i) + ".wav").getFullPathName());

    int leftOut = -1;
    // The second argument is nullptr. leftOut receives the count beyond the limit: 300 - 200 =
    // 100.
    EXPECT_EQ (targets::collectAudioFiles (temp.folder, nullptr, &leftOut), expected);
    EXPECT_EQ (leftOut, 100);

    // Names equal but for their case keep one order; a folder within the limit leaves none out.
    TempFolder small;
    // Natural order puts "A 9" before "a 10" because 9 < 10. Names that differ only in case keep
    // one fixed order: "B" before "b".
    for (const auto* name : { "b.wav", "B.wav", "a 10.wav", "A 9.wav" })
        small.file (name).create();

    juce::StringArray ordered;
    for (const auto* name : { "A 9.wav", "a 10.wav", "B.wav", "b.wav" })
        ordered.add (small.file (name).getFullPathName());

    EXPECT_EQ (targets::collectAudioFiles (small.folder, nullptr, &leftOut), ordered);
    EXPECT_EQ (leftOut, 0);
}

TEST (CollectAudioFiles, FindsSongsInAnyLetterCaseSkipsHiddenFilesAndNeverLoops)
{
    TempFolder temp;
    // Songs have audio extensions in any letter case, one of them two folders deep. The others are
    // dot-files, non-audio files, a bare "wav" and an .m4a, and none of them is listed.
    const juce::StringArray songs { "a.wav", "B.AIFF", "c.Flac", "d.mp3", "e.ogg", "g.aif", "SONG.WAV", "sub/deep/h.wav" };
    const juce::StringArray others { "._a.wav", ".hidden.wav", ".Song_temp1234.flac", "notes.txt", "wav", "cover.jpg", "f.m4a" };

    for (const auto& name : songs)
        temp.file (name).create();

    for (const auto& name : others)
        temp.file (name).create();

    // A link back to the folder itself, and a second link to the subfolder.
    ASSERT_TRUE (temp.folder.createSymbolicLink (temp.file ("sub/deep/loop"), true));
    ASSERT_TRUE (temp.file ("sub").createSymbolicLink (temp.file ("sub-again"), true));

    auto expected = songs;

    for (auto& name : expected)
        name = temp.file (name).getFullPathName();

    // StringArray::sort (true) ignores case. These names have no numbers, so this matches natural
    // order.
    expected.sort (true);
    EXPECT_EQ (targets::collectAudioFiles (temp.folder), expected);

    // A single file stands for itself when it is a song.
    const struct { const char* name; bool listed; } singles[] = {
        { "f.m4a", false }, { "B.AIFF", true }, { "notes.txt", false }, { "missing.wav", false },
    };

    // A single file path is listed only when it exists and has an audio extension.
    for (const auto& s : singles)
        EXPECT_EQ (targets::collectAudioFiles (temp.file (s.name)).size(), s.listed ? 1 : 0) << s.name;
}

TEST (Median, MiddleValueOrMeanOfTheTwoMiddleValues)
{
    // An even count gives the mean of the two middle values, and an empty list gives 0.
    const struct { std::vector<float> values; float expected; } cases[] = {
        { { 3, 1, 2 }, 2.0f }, { { 4, 1, 3, 2 }, 2.5f }, { {}, 0.0f }, { { -7 }, -7.0f },
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (targets::median (c.values), c.expected);
}

TEST (AggregateCurve, MeanAndSampleSpreadOfTheNormalisedSongsInUse)
{
    targets::Curve curve;
    // The third song is out of use, so the averages cover songs 0 and 1 only.
    curve.songs = { songWithBands (-20.0f, -8.0f), songWithBands (-30.0f, -12.0f), songWithBands (-40.0f, -9.0f) };
    // Normalised, the first two are 0 everywhere except band 5; the third song is switched off.
    curve.songs[0].bandDb[5] = -18.0f;
    curve.songs[1].bandDb[5] = -26.0f;
    curve.songs[2].use = false;
    // Above both songs' rates: the band takes band 29's figures.
    curve.songs[0].bandDb[30] = curve.songs[1].bandDb[30] = -140.0f;
    curve.songs[0].bandDb[29] = -22.0f;
    curve.songs[1].sideToMid[1] = -6.0f;

    targets::aggregateCurve (curve);
    EXPECT_EQ (curve.songCount, 2);
    // Band 5 is +2 and +4 dB, so the mean is 3. The sample spread is √(((2-3)² + (4-3)²) / (2-1))
    // = √2.
    EXPECT_FLOAT_EQ (curve.curveDb[5], 3.0f);
    EXPECT_FLOAT_EQ (curve.spreadDb[5], std::sqrt (2.0f));
    EXPECT_FLOAT_EQ (curve.curveDb[17], 0.0f);
    EXPECT_FLOAT_EQ (curve.spreadDb[17], 0.0f);
    // Band 29 is -2 and 0 dB, so the mean is -1. Band 30 is -140 in both songs and takes band 29's
    // mean and spread.
    EXPECT_FLOAT_EQ (curve.curveDb[29], -1.0f);
    EXPECT_FLOAT_EQ (curve.curveDb[30], curve.curveDb[29]);
    EXPECT_FLOAT_EQ (curve.spreadDb[30], curve.spreadDb[29]);
    // The mean of -8 and -12 is -10. Song 2's -9 is ignored. sideToMid[1] averages 0 and -6 to -3.
    EXPECT_FLOAT_EQ (curve.lufs, -10.0f);
    EXPECT_FLOAT_EQ (curve.sideToMid[1], -3.0f);

    // One song: no spread anywhere.
    curve.songs[1].use = false;
    targets::aggregateCurve (curve);
    EXPECT_EQ (curve.songCount, 1);
    for (const float s : curve.spreadDb)
        EXPECT_EQ (s, 0.0f);

    // No song in use: both curves 0, the summary figures stay.
    curve.songs[0].use = false;
    curve.curveDb.fill (5.0f);
    targets::aggregateCurve (curve);
    EXPECT_EQ (curve.songCount, 0);
    EXPECT_EQ (curve.curveDb, BandCurve {});
    EXPECT_EQ (curve.spreadDb, BandCurve {});
    // With no song in use, lufs keeps the -8 of the previous run, which had song 0 alone.
    EXPECT_FLOAT_EQ (curve.lufs, -8.0f);
}

TEST (AggregateCurve, BandsWithoutDataBorrowFromTheNearestBandBelowFirst)
{
    targets::Curve curve;
    // One song, silent except bands 12, 13, 14 and 20.
    curve.songs = { songWithBands (-140.0f) };
    auto& bands = curve.songs[0].bandDb;
    bands[12] = bands[13] = -20.0f;
    bands[14] = -17.0f;
    bands[20] = -23.0f;

    targets::aggregateCurve (curve);
    // Normalised to the mean of bands 12, 13, 14 and 20 (-20): band 14 is +3, band 20 is -3.
    const struct { int band; float expected; } cases[] = {
        { 0, 0.0f }, { 11, 0.0f }, { 15, 3.0f }, { 16, 3.0f }, { 17, 3.0f }, { 18, -3.0f }, { 19, -3.0f }, { 30, -3.0f },
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (curve.curveDb[(size_t) c.band], c.expected) << "band " << c.band;
}

TEST (SongDeviation, RmsOverTheBandsFrom40HzTo16kHzWithData)
{
    targets::Curve curve;
    auto song = songWithBands (-20.0f);
    // A flat song against the default curve deviates nowhere.
    EXPECT_FLOAT_EQ (targets::songDeviation (curve, song), 0.0f);

    // Bands 3 (39.4 Hz) and 30 (20.2 kHz) lie outside; bands 4 … 29 count unless quiet.
    song.bandDb[3] = song.bandDb[30] = 40.0f;
    EXPECT_FLOAT_EQ (targets::songDeviation (curve, song), 0.0f);

    curve.curveDb.fill (2.0f);
    song.bandDb[4] = -140.0f;
    // Band 4 at -140 counts as quiet and is skipped. Every other band in range is 2 dB off, so the
    // RMS is 2.
    EXPECT_FLOAT_EQ (targets::songDeviation (curve, song), 2.0f);

    song.bandDb.fill (-140.0f);
    // No band has data, so the deviation falls back to 0.
    EXPECT_FLOAT_EQ (targets::songDeviation (curve, song), 0.0f);
}
