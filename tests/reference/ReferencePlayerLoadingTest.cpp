#include "reference/ReferenceLoading.h"
#include "reference/ReferencePlayer.h"
#include "helpers/FormatChangingStreams.h"
#include "helpers/ReferenceFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sys/stat.h>

using namespace testing_support;

namespace
{
    // A 997 Hz sine of amplitude 0.5 in both channels reads −6.02 LUFS and −6.02 dBTP.
    const float sineAmplitude = 0.5f;
    const double sineLevel = 20.0 * std::log10 (0.5);

    // Loads files one after another and waits until all of them are in.
    void loadAll (ReferencePlayer& player, const std::vector<juce::File>& files)
    {
        for (auto& file : files)
            player.load (file);

        ASSERT_TRUE (waitForLoads (player));
    }

    std::vector<juce::File> writeShortSongs (const TemporaryFolder& folder, const juce::StringArray& names)
    {
        std::vector<juce::File> files;

        for (int k = 0; k < names.size(); ++k)
        {
            // Each song its own level, so that the loudness tells which song is where.
            files.push_back (folder.file (names[k] + ".wav"));
            EXPECT_TRUE (writeAudioFile (files.back(), 48000.0, 2, 24000, sine (48000.0, 997.0, 0.05f * (float) (k + 1))));
        }

        return files;
    }

    juce::StringArray names (const ReferencePlayer& player)
    {
        juce::StringArray result;

        for (auto& info : player.snapshot())
            result.add (info.name);

        return result;
    }

    double rmsOver (const float* samples, int count)
    {
        double sum = 0.0;

        for (int i = 0; i < count; ++i)
            sum += (double) samples[i] * samples[i];

        return std::sqrt (sum / count);
    }
} // namespace

TEST (ReferencePlayerLoading, EachFormatLoadsAtThePlayerRateWithItsLoudness)
{
    struct Case
    {
        const char* fileName;
        double fileRate;
        int channels;
        int length;
        int expectedLength;       // at a player rate of 48000 Hz; -1: lossy, checked by duration only
        double loudnessTolerance; // dB
    };

    const Case cases[] = {
        { "Lied eins.wav", 48000.0, 2, 96000, 96000, 0.05 },
        { "Mono Lied.aif", 48000.0, 1, 72000, 72000, 0.05 },
        // 96 kHz → 48 kHz: floor((count − 1) / 2) samples.
        { "Hoch.aufgeloest.flac", 96000.0, 2, 192001, 96000, 0.05 },
        { "cd.wav", 44100.0, 2, 88200, (int) std::floor ((88200 - 1) / (44100.0 / 48000.0)), 0.05 },
        { "Vorbis.ogg", 48000.0, 2, 96000, -1, 0.2 },
    };

    TemporaryFolder folder;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fileName);
        const auto file = folder.file (c.fileName);
        ASSERT_TRUE (writeAudioFile (file, c.fileRate, c.channels, c.length, sine (c.fileRate, 997.0, sineAmplitude)));

        ReferencePlayer player;
        player.setSampleRate (48000.0);
        loadAll (player, { file });

        ASSERT_EQ (player.numTracks(), 1);
        EXPECT_TRUE (player.lastError().isEmpty());
        EXPECT_EQ (player.active.load(), 0);

        const auto info = player.snapshot().front();
        EXPECT_EQ (info.name, file.getFileNameWithoutExtension());
        EXPECT_EQ (info.path, file.getFullPathName());
        EXPECT_NEAR (info.lufs, sineLevel, c.loudnessTolerance);
        EXPECT_NEAR (info.truePeak, sineLevel, c.loudnessTolerance);
        EXPECT_NEAR (player.activeLufs.load(), info.lufs, 1e-6);
        EXPECT_NEAR (info.durationSeconds, c.length / c.fileRate, 0.01);
        ASSERT_EQ (info.overview.size(), 1200u);
        EXPECT_NEAR (info.overview[600], sineAmplitude, 0.05);

        const auto track = ReferencePlayerTestAccess::track (player, 0);
        ASSERT_EQ (track->audio.getNumChannels(), 2);
        EXPECT_EQ (track->sampleRate, 48000.0);

        if (c.expectedLength >= 0)
        {
            EXPECT_EQ (track->audio.getNumSamples(), c.expectedLength);
        }

        // A mono song plays on both channels.
        if (c.channels == 1)
        {
            for (int i = 0; i < track->audio.getNumSamples(); i += 997)
                ASSERT_EQ (track->audio.getSample (1, i), track->audio.getSample (0, i));
        }
    }
}

TEST (ReferencePlayerLoading, ASongShowsItsOwnLengthWhateverRateItPlaysAt)
{
    // 48 kHz songs on a 44.1 kHz device: the converted samples hold floor((count − 1) / ratio),
    // a little less than the song, which a length taken from them would show a second short.
    struct Case
    {
        double seconds, playerRate;
    };

    TemporaryFolder folder;

    for (const auto& c : { Case { 15.0, 44100.0 }, Case { 12.0, 44100.0 }, Case { 15.0, 48000.0 }, Case { 15.0, 96000.0 } })
    {
        SCOPED_TRACE (juce::String (c.seconds) + " s at " + juce::String (c.playerRate) + " Hz");
        const auto file = folder.file ("lied.wav");
        ASSERT_TRUE (writeAudioFile (file, 48000.0, 2, (int) (c.seconds * 48000.0), sine (48000.0, 997.0, sineAmplitude)));

        ReferencePlayer player;
        player.setSampleRate (c.playerRate);
        loadAll (player, { file });
        ASSERT_EQ (player.numTracks(), 1) << player.lastError();
        EXPECT_EQ (player.snapshot().front().durationSeconds, c.seconds);

        // The length stays the song's when a new device rate converts the track again.
        player.setSampleRate (c.playerRate == 44100.0 ? 48000.0 : 44100.0);
        ASSERT_TRUE (waitForLoads (player));
        EXPECT_EQ (player.snapshot().front().durationSeconds, c.seconds);
    }
}

TEST (ReferencePlayerLoading, StreamsThatChangeFormatMidwayPlayAtTheirLengthAndPitch)
{
    TemporaryFolder folder;

    for (const auto& c : formatChanges())
    {
        SCOPED_TRACE (c.what);
        const auto file = writeFormatChange (folder, c);
        ASSERT_TRUE (file.existsAsFile());
        juce::String ffmpegError;
        const auto expected = ffmpegFrames (file, ffmpegError);
        ASSERT_GT (expected, 0) << ffmpegError;

        ReferencePlayer player;
        player.setSampleRate (c.firstRate);
        loadAll (player, { file });
        ASSERT_EQ (player.numTracks(), 1) << player.lastError();

        const auto track = ReferencePlayerTestAccess::track (player, 0);
        const int count = track->audio.getNumSamples();
        EXPECT_NEAR (count, expected, c.frameTolerance) << count / (double) c.firstRate << " s";
        EXPECT_NEAR (player.snapshot().front().durationSeconds, count / (double) c.firstRate, 1.0e-9);

        for (int channel = 0; channel < 2; ++channel)
        {
            const auto hz = partFrequencies (track->audio.getReadPointer (channel), count, c.firstRate);
            EXPECT_NEAR (hz[0], c.toneHz, 1.0) << "first part, channel " << channel;
            EXPECT_NEAR (hz[1], c.toneHz, 1.0) << "second part, channel " << channel;
        }
    }
}

TEST (ReferencePlayerLoading, ConversionIsBandLimitedAndKeepsTheLevelInTheBand)
{
    // 96 kHz floating-point files: a 30 kHz tone has no place at 48 kHz and must not fold back
    // to 18 kHz; a 1 kHz tone keeps its level.
    struct Case
    {
        double frequency;
        double maxLevelChangeDb; // upper bound of 20·log10(rms out / rms in)
        double minLevelChangeDb;
    };

    const Case cases[] = {
        { 30000.0, -90.0, -1000.0 },
        { 1000.0, 0.01, -0.01 },
    };

    TemporaryFolder folder;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.frequency);
        const auto file = folder.file ("ton.wav");
        ASSERT_TRUE (writeAudioFile (file, 96000.0, 2, 96000 * 2, sine (96000.0, c.frequency, sineAmplitude), 32));

        ReferencePlayer player;
        player.setSampleRate (48000.0);
        loadAll (player, { file });
        ASSERT_EQ (player.numTracks(), 1);

        // The middle second, 48000 samples: a whole number of 1 kHz periods, away from both ends.
        const auto track = ReferencePlayerTestAccess::track (player, 0);
        const auto rms = rmsOver (track->audio.getReadPointer (0, 24000), 48000);
        const auto change = 20.0 * std::log10 (std::max (rms, 1e-30) / (sineAmplitude / std::sqrt (2.0)));
        EXPECT_LE (change, c.maxLevelChangeDb);
        EXPECT_GE (change, c.minLevelChangeDb);
    }
}

TEST (ReferencePlayerLoading, LongSongsAreCutAtTwelveMinutesAndTinyOnesGiveEmptySegments)
{
    TemporaryFolder folder;

    // 721 s at 8 kHz: cut at 720 s of the file's own rate.
    const auto longFile = folder.file ("lang.wav");
    ASSERT_TRUE (writeAudioFile (longFile, 8000.0, 1, 8000 * 721, [] (int, int) { return 0.25f; }, 16));

    // 10 samples: 1190 of the 1200 segments are empty and hold 0; the others hold |sample|.
    const auto tinyFile = folder.file ("kurz.wav");
    ASSERT_TRUE (writeAudioFile (tinyFile, 8000.0, 2, 10, [] (int c, int i) { return (c == 0 ? -0.01f : 0.005f) * (float) (i + 1); }, 32));

    ReferencePlayer player;
    player.setSampleRate (8000.0);
    loadAll (player, { longFile, tinyFile });
    ASSERT_EQ (player.numTracks(), 2);

    const auto infos = player.snapshot();
    EXPECT_DOUBLE_EQ (infos[0].durationSeconds, 720.0);
    EXPECT_EQ (ReferencePlayerTestAccess::track (player, 0)->audio.getNumSamples(), 8000 * 720);

    int empty = 0, matching = 0;

    for (size_t k = 0; k < infos[1].overview.size(); ++k)
    {
        if (infos[1].overview[k] == 0.0f)
            ++empty;
        else if (std::abs (infos[1].overview[k] - 0.01f * (float) (k * 10 / 1200 + 1)) < 1e-6f)
            ++matching;
    }

    EXPECT_EQ (empty, 1190);
    EXPECT_EQ (matching, 10);
}

TEST (ReferencePlayerLoading, TheFifthSongDropsTheOldestAndALoadedFileIsReplacedInPlace)
{
    TemporaryFolder folder;
    const auto files = writeShortSongs (folder, { "A", "B", "C", "D", "E" });

    ReferencePlayer player;
    int changes = 0;
    player.onChange = [&] { ++changes; };
    loadAll (player, files);

    EXPECT_EQ (names (player), juce::StringArray ({ "B", "C", "D", "E" }));
    EXPECT_EQ (player.active.load(), 3);
    // One notification per insertion, each posted before its load counted as done.
    EXPECT_TRUE (pumpMessagesPostedSoFar());
    EXPECT_EQ (changes, 5);
    EXPECT_NEAR (player.activeLufs.load(), 20.0 * std::log10 (0.25), 0.05);

    // C again, louder now: it stays at its place and E stays active.
    player.setActive (3);
    ASSERT_TRUE (writeAudioFile (files[2], 48000.0, 2, 24000, sine (48000.0, 997.0, 0.5f)));
    loadAll (player, { files[2] });

    EXPECT_EQ (names (player), juce::StringArray ({ "B", "C", "D", "E" }));
    EXPECT_EQ (player.active.load(), 3);
    EXPECT_NEAR (player.snapshot()[1].lufs, sineLevel, 0.05);
    EXPECT_TRUE (pumpMessagesPostedSoFar());
    EXPECT_EQ (changes, 6);
}

TEST (ReferencePlayerLoading, RemovalPicksTheNextActiveSongByTheRules)
{
    struct Case
    {
        int tracks, active, removed;
        int expectedActive;
        const char* expectedActiveName; // nullptr: none
        bool changes;
    };

    const Case cases[] = {
        { 3, 1, 1, 1, "C", true },  // the active one: the song that moved into its place
        { 3, 2, 2, 1, "B", true },  // the active last one: the new last one
        { 3, 1, 0, 0, "B", true },  // one before the active: the same song stays active
        { 3, 2, 0, 0, "B", true },  // before the active last one: the song that moved into the removed index
        { 3, 0, 2, 0, "A", true },  // after the active: nothing moves
        { 1, 0, 0, -1, nullptr, true },
        { 3, 1, 3, 1, "B", false }, // out of range: ignored
        { 3, 1, -1, 1, "B", false },
    };

    TemporaryFolder folder;
    const auto files = writeShortSongs (folder, { "A", "B", "C" });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.tracks) + " Titel, aktiv " + juce::String (c.active) + ", entfernt " + juce::String (c.removed));
        ReferencePlayer player;
        loadAll (player, std::vector<juce::File> (files.begin(), files.begin() + c.tracks));
        player.setActive (c.active);

        // The playhead goes back to 0 on a removal, and only then.
        player.seekSeconds.store (0.25);
        float left[16], right[16];
        player.render (left, right, 16, {}, false, false, false);

        player.remove (c.removed);
        EXPECT_EQ (player.numTracks(), c.changes ? c.tracks - 1 : c.tracks);
        EXPECT_EQ (player.active.load(), c.expectedActive);

        if (c.expectedActiveName != nullptr)
            EXPECT_EQ (player.snapshot()[(size_t) c.expectedActive].name, c.expectedActiveName);
        else
            EXPECT_EQ (player.activeLufs.load(), -70.0f);

        if (c.expectedActive >= 0)
        {
            player.render (left, right, 16, {}, false, false, false);
            EXPECT_NEAR (player.positionSeconds.load(), c.changes ? 16 / 48000.0 : 0.25 + 32 / 48000.0, 1e-9);
        }
    }
}

TEST (ReferencePlayerLoading, RateChangesReloadEveryTrackForTheNewRate)
{
    TemporaryFolder folder;
    const auto files = writeShortSongs (folder, { "A", "B" });

    ReferencePlayer player;
    player.setSampleRate (48000.0);
    loadAll (player, files);

    player.setSampleRate (48000.3);
    EXPECT_EQ (player.pendingLoads.load(), 0);

    player.setSampleRate (44100.0);
    EXPECT_EQ (player.pendingLoads.load(), 2);
    ASSERT_TRUE (waitForLoads (player));

    ASSERT_EQ (player.numTracks(), 2);
    EXPECT_EQ (names (player), juce::StringArray ({ "A", "B" }));

    for (int k = 0; k < 2; ++k)
    {
        const auto track = ReferencePlayerTestAccess::track (player, k);
        EXPECT_EQ (track->sampleRate, 44100.0);
        EXPECT_EQ (track->audio.getNumSamples(), (int) std::floor ((24000 - 1) / (48000.0 / 44100.0)));
    }

    // A load prepared for a rate that the player has left meanwhile is prepared again for the
    // player's rate before it goes in, instead of playing at the wrong speed for good.
    player.loadAndMeasure (files[0], 96000.0);
    const auto track = ReferencePlayerTestAccess::track (player, 0);
    EXPECT_EQ (track->sampleRate, 44100.0);
    EXPECT_EQ (track->audio.getNumSamples(), (int) std::floor ((24000 - 1) / (48000.0 / 44100.0)));
}

TEST (ReferencePlayerLoading, UnreadableAndHostileFilesAreRefusedAndChangeNothing)
{
    TemporaryFolder folder;
    const auto good = writeShortSongs (folder, { "Gut" }).front();

    // A canonical 16-bit stereo WAV header with the given rate and data size in front of 64 bytes of data.
    // A header followed by bytes that are not what it announces; a data size of 0 with bytes after
    // it would be a header left unfinished, whose audio runs to the end of the file.
    const auto writeWavHeader = [&] (const juce::String& name, juce::uint32 rate, juce::uint32 dataBytes, int bytesAfter = 64) {
        juce::MemoryOutputStream out;
        out << canonicalWavHeader ((int) rate, 2, dataBytes);
        for (int i = 0; i < bytesAfter; ++i)
            out.writeByte (1);
        const auto file = folder.file (name);
        file.replaceWithData (out.getData(), out.getDataSize());
        return file;
    };

    // A FLAC file of 4800 samples whose stream information promises 2^36 − 1 of them.
    const auto lyingFlac = folder.file ("luege.flac");
    ASSERT_TRUE (writeAudioFile (lyingFlac, 48000.0, 2, 4800, sine (48000.0, 997.0, sineAmplitude)));
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (lyingFlac.loadFileAsData (bytes));
        auto* data = static_cast<juce::uint8*> (bytes.getData());
        ASSERT_EQ (juce::String::fromUTF8 ((const char*) data, 4), "fLaC");
        // The total sample count: the low 4 bits of byte 21 and bytes 22 … 25 (big-endian).
        ASSERT_EQ (((juce::uint64) (data[21] & 0x0f) << 32) | ((juce::uint64) data[22] << 24) | ((juce::uint64) data[23] << 16)
                       | ((juce::uint64) data[24] << 8) | data[25], 4800u);
        data[21] |= 0x0f;
        data[22] = data[23] = data[24] = data[25] = 0xff;
        ASSERT_TRUE (lyingFlac.replaceWithData (bytes.getData(), bytes.getSize()));
    }

    const auto textFile = folder.file ("notizen.wav");
    textFile.replaceWithText ("Das ist kein Klang.");
    const auto emptyFile = folder.file ("leer.flac");
    emptyFile.create();
    folder.file ("bild.png").replaceWithText ("PNG");
    const auto pipe = folder.file ("rohr.wav");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);

    const struct { juce::File file; const char* reason; } refused[] = {
        { textFile, "kein lesbares Audioformat" },
        { emptyFile, "enth\xc3\xa4lt keine Audiodaten" },
        { folder.file ("fehlt.wav"), "nicht gefunden" },
        { folder.file ("bild.png"), "kein lesbares Audioformat" },
        { writeWavHeader ("langsam.wav", 4000, 64), "kein lesbares Audioformat" },
        { writeWavHeader ("schnell.wav", 1000000, 64), "kein lesbares Audioformat" },
        { writeWavHeader ("nichts.wav", 48000, 0, 0), "enth\xc3\xa4lt keine Audiodaten" },
        { pipe, "ist eine Pipe, keine Datei" },
        { folder.folder, "ist ein Ordner, keine Datei" },
    };

    ReferencePlayer player;
    loadAll (player, { good });
    const auto lufsBefore = player.activeLufs.load();

    // A load that opened the pipe would wait for a writer that never comes: that every load ends
    // (within the wait's watchdog) shows the pipe was refused unopened.
    for (const auto& c : refused)
    {
        SCOPED_TRACE (c.file.getFileName());
        player.clearErrors();
        loadAll (player, { c.file });
        EXPECT_EQ (player.lastError(), c.file.getFileName() + ": " + juce::String::fromUTF8 (c.reason));
        EXPECT_EQ (player.numTracks(), 1);
        EXPECT_EQ (player.activeLufs.load(), lufsBefore);
    }

    // A header that promises more than the file holds plays what it does hold: 64 bytes of
    // 16-bit stereo, 0.52 s of a WAV announced at 15 s, and the 4800 samples of the FLAC file;
    // the message line says that the file is cut off. A size of nearly 4 GB is what a writer that
    // could not go back (to a pipe) leaves there: it promises nothing.
    const auto cutData = folder.file ("cut-data.wav");
    {
        juce::MemoryOutputStream out;
        out << canonicalWavHeader (48000, 2, 15 * 48000 * 4);
        const auto tone = sine (48000.0, 997.0, sineAmplitude);
        for (int i = 0; i < 24960; ++i)
            for (int c = 0; c < 2; ++c)
                out.writeShort ((short) std::lround (tone (c, i) * 32767.0f));
        ASSERT_TRUE (cutData.replaceWithData (out.getData(), out.getDataSize()));
    }

    const struct { juce::File file; int frames; const char* message; } partial[] = {
        { writeWavHeader ("riesig.wav", 48000, 0xfffffff0u), 16, "" },
        { cutData, 24960, "cut-data.wav: abgeschnitten, nur 0:01 von 0:15" },
        { lyingFlac, 4800, "luege.flac: abgeschnitten, nur 0:00 von 397:40:56" },
    };

    for (const auto& c : partial)
    {
        SCOPED_TRACE (c.file.getFileName());
        player.clearErrors();
        loadAll (player, { c.file });
        EXPECT_EQ (player.lastError(), c.message);
        EXPECT_EQ (ReferencePlayerTestAccess::track (player, player.numTracks() - 1)->audio.getNumSamples(), c.frames);
        EXPECT_EQ (player.snapshot().back().path, c.file.getFullPathName());
    }
}

TEST (ReferencePlayerLoading, EveryFileOfOneChoiceThatFailsKeepsItsMessageUntilTheNextChoice)
{
    TemporaryFolder folder;
    const auto songs = writeShortSongs (folder, { "Gut", "Auch gut" });
    const auto text = folder.file ("text.wav");
    text.replaceWithText ("kein Klang");
    const auto cutFlac = folder.file ("kopf.flac");
    ASSERT_TRUE (writeAudioFile (cutFlac, 48000.0, 2, 96000, sine (48000.0, 997.0, sineAmplitude)));
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (cutFlac.loadFileAsData (bytes));
        ASSERT_TRUE (cutFlac.replaceWithData (bytes.getData(), 200));
    }

    ReferencePlayer player;

    // As "Datei laden …" hands over the files chosen together, one after another.
    loadAll (player, { text, songs[0], cutFlac });
    EXPECT_EQ (player.numTracks(), 1);
    const auto errors = juce::StringArray::fromLines (player.lastError());
    EXPECT_EQ (errors.size(), 2) << player.lastError();
    EXPECT_TRUE (errors.contains ("text.wav: kein lesbares Audioformat"));
    EXPECT_TRUE (errors.contains ("kopf.flac: abgeschnitten, keine Audiodaten enthalten"));

    // The next choice starts afresh.
    player.clearErrors();
    loadAll (player, { songs[1] });
    EXPECT_TRUE (player.lastError().isEmpty());
    EXPECT_EQ (player.numTracks(), 2);
}

TEST (ReferencePlayerLoading, ResampledLengthFollowsTheRuleAndNeverDropsToZero)
{
    struct Case
    {
        int count;
        double ratio;
        int expected;
    };

    const Case cases[] = { { 192001, 2.0, 96000 }, { 10, 2.0, 4 }, { 1, 2.0, 1 }, { 2, 4.0, 1 }, { 441, 44100.0 / 48000.0, 478 } };

    for (const auto& c : cases)
        EXPECT_EQ (referenceLoading::resampledLength (c.count, c.ratio), c.expected) << c.count << " / " << c.ratio;
}
