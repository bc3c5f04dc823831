/*
 * Tests loading a reference song for the Match-EQ. loadReference starts an analysis on a worker
 * thread, and waitForReference waits until it has been taken over. The measured third-octave curve
 * and integrated loudness must equal those of measure, which feeds a signal through the same
 * analyser and meter. StalledShare holds a file's read open, so the tests can show that a newer
 * load, a reset, a state restore or destroying the processor supersedes a worker stuck in a read
 * without waiting for it. Other cases cover the 600 s limit, mono files, format changes, files
 * that cannot be measured or are cut off, non-finite samples, and a stop check before every read
 * block.
 */
#include "helpers/FormatChangingStreams.h"
#include "helpers/ReferenceAnalysis.h"
#include "helpers/ReferenceFiles.h"
#include "helpers/StalledShare.h"

#include "dsp/LoudnessMeter.h"
#include "processor/GlanzwerkProcessor.h"
#include "processor/ReferenceAnalysis.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sys/stat.h>
#include <thread>

using testing_support::StalledShare;

namespace
{
    constexpr double twoPi = 2.0 * juce::MathConstants<double>::pi;

    // Sample i of a sine. The phase is computed in double precision and only the result is cast to
    // float.
    float sine (double frequencyHz, float amplitude, double sampleRate, juce::int64 i)
    {
        return amplitude * (float) std::sin (twoPi * frequencyHz * (double) i / sampleRate);
    }

    // What a measurement of the signal (the same on both channels) over its first length samples gives.
    ReferenceAnalysis measure (double sampleRate, juce::int64 length, const std::function<float (juce::int64)>& sample)
    {
        ThirdOctaveAnalyser analyser;
        LoudnessMeter meter;
        analyser.prepare (sampleRate);
        meter.prepare (sampleRate);
        // Blocks of 4096: a length of 96000 gives 23 full blocks (94208 samples) and a last one of
        // 1792.
        std::vector<float> block (4096);

        for (juce::int64 start = 0; start < length; start += (juce::int64) block.size())
        {
            const int n = (int) std::min ((juce::int64) block.size(), length - start);

            for (int i = 0; i < n; ++i)
                block[(size_t) i] = sample (start + i);

            // The same block is passed as left and right, so every signal is measured as identical
            // stereo.
            analyser.process (block.data(), block.data(), n);
            meter.process (block.data(), block.data(), n);
        }

        // The curve, the integrated LUFS, and an empty third field that the comparisons below
        // never read.
        return { analyser.getBandLevelsDb(), meter.integratedLufs, {} };
    }

    // Every band and the loudness must agree within 0.01 dB.
    void expectMeasurementNear (const ReferenceAnalysis& actual, const ReferenceAnalysis& expected, const char* what)
    {
        for (int i = 0; i < bandCurveSize; ++i)
            EXPECT_NEAR (actual.curveDb[(size_t) i], expected.curveDb[(size_t) i], 0.01) << what << ", band " << i;

        EXPECT_NEAR (actual.lufs, expected.lufs, 0.01) << what;
    }

    juce::File writeBytes (const testing_support::TemporaryFolder& folder, const juce::String& name, const juce::MemoryBlock& bytes)
    {
        const auto file = folder.file (name);
        // Overwrites any existing file with exactly these bytes.
        file.replaceWithData (bytes.getData(), bytes.getSize());
        return file;
    }

    // A canonical 44-byte PCM WAV header followed by dataBytes bytes of silence, with free rate and
    // data length fields.
    juce::MemoryBlock pcmWav (juce::uint32 sampleRate, juce::uint32 claimedDataBytes, size_t dataBytes)
    {
        juce::MemoryOutputStream out;
        out.write ("RIFF", 4);
        // The RIFF size covers the 36 header bytes after the first 8, plus the data size the
        // header claims.
        out.writeInt ((int) (36 + claimedDataBytes));
        out.write ("WAVEfmt ", 8);
        out.writeInt (16);
        out.writeShort (1);       // PCM
        out.writeShort (1);       // mono
        out.writeInt ((int) sampleRate);
        // Byte rate for 16-bit mono: two bytes per frame.
        out.writeInt ((int) (sampleRate * 2));
        out.writeShort (2);       // bytes per frame
        out.writeShort (16);      // bits
        out.write ("data", 4);
        out.writeInt ((int) claimedDataBytes);
        // The bytes actually written may differ from claimedDataBytes. This lets a header promise
        // more data than follows it.
        out.writeRepeatedByte (0, dataBytes);
        return out.getMemoryBlock();
    }
} // namespace

TEST (MatchReference, ASecondLoadSupersedesOneStuckInARead)
{
    StalledShare share;
    ASSERT_TRUE (share.failure().isEmpty()) << share.failure();
    ASSERT_TRUE (testing_support::writeAudioFile (share.backingFolder().getChildFile ("erste.wav"), 48000.0, 1, 48000 * 4,
                                                  [] (int, int i) { return sine (440.0, 0.3f, 48000.0, i); }, 16));
    testing_support::TemporaryFolder folder;
    const auto second = testing_support::writeAudioFileIn (folder, "zweite.wav", 48000.0, 1, 48000, [] (int, juce::int64 i) { return sine (2000.0, 0.3f, 48000.0, i); }, 16);

    GlanzwerkProcessor processor;
    // The hold is set before the load, so the worker's first read of this file blocks.
    share.holdRead ("erste.wav");
    ASSERT_TRUE (processor.loadReference (share.file ("erste.wav")));
    ASSERT_TRUE (share.waitForHeldRead ("erste.wav"));

    // The second loads while the first is still held in its read.
    ASSERT_TRUE (processor.loadReference (second));
    ASSERT_TRUE (testing_support::waitForReference (processor));
    // The second load has finished, yet the first read is still held: the second does not wait for
    // the first.
    EXPECT_EQ (share.heldNow ("erste.wav"), 1);
    EXPECT_EQ (processor.getReferenceName(), "zweite.wav");
    const auto curve = processor.getMatchReferenceCurve();

    // When the first read returns, its analysis is thrown away: it stops at its next block.
    share.release ("erste.wav");
    // Loading the second file again after the release gives a fresh point to wait on. If the first
    // worker's result were applied, the name or curve would change.
    processor.matchStateDirty.store (false);
    ASSERT_TRUE (processor.loadReference (second));
    ASSERT_TRUE (testing_support::waitForReference (processor));
    EXPECT_EQ (processor.getReferenceName(), "zweite.wav");
    EXPECT_EQ (processor.getMatchReferenceCurve(), curve);
    // The first worker gets out of its read and closes its file.
    ASSERT_TRUE (share.waitUntilClosed ("erste.wav"));
}

TEST (MatchReference, AResetOrARestoreSupersedesAnAnalysisStuckInARead)
{
    StalledShare share;
    ASSERT_TRUE (share.failure().isEmpty()) << share.failure();

    struct Case
    {
        const char* name;
        std::function<void (GlanzwerkProcessor&)> supersede;
        bool valid;
        const char* expectedName;
    };

    const Case cases[] = {
        { "reset", [] (GlanzwerkProcessor& p) { p.clearReference(); }, false, "" },
        { "restore naming another reference",
          [] (GlanzwerkProcessor& p)
          {
              juce::MemoryBlock block;
              p.getStateInformation (block);
              auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
              auto* match = xml->getChildByName ("MATCH");
              // The restored state names a different, valid reference with its own loudness. That
              // reference must win over the analysis that is still running.
              match->setAttribute ("refValid", 1);
              match->setAttribute ("refName", "andere.wav");
              match->setAttribute ("refLufs", -9.5);
              juce::AudioProcessor::copyXmlToBinary (*xml, block);
              p.setStateInformation (block.getData(), (int) block.getSize());
          },
          true, "andere.wav" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Spaces are removed, so the cases use "reset.wav" and
        // "restorenaminganotherreference.wav".
        const juce::String name = juce::String (c.name).removeCharacters (" ") + ".wav";
        ASSERT_TRUE (testing_support::writeAudioFile (share.backingFolder().getChildFile (name), 48000.0, 1, 48000,
                                                      [] (int, int i) { return sine (440.0, 0.3f, 48000.0, i); }, 16));

        GlanzwerkProcessor processor;
        share.holdRead (name);
        ASSERT_TRUE (processor.loadReference (share.file (name)));
        ASSERT_TRUE (share.waitForHeldRead (name));

        c.supersede (processor);
        // Superseding drops the loading flag at once, while the worker is still blocked in its
        // read.
        EXPECT_FALSE (processor.referenceLoading.load()) << "nothing is being analysed any more";

        // The read returns and the worker ends; what it measured is thrown away.
        share.release (name);
        // Waits for the worker to end, then runs a tick, so anything it had posted would be taken
        // over. The expectations show that nothing was.
        ASSERT_TRUE (testing_support::waitUntil ([&] { return ! ReferenceAnalysisTestAccess::workersRunning (processor); }, 20000));
        processor.timerCallback();

        EXPECT_EQ (processor.isReferenceValid(), c.valid);
        EXPECT_EQ (processor.getReferenceName(), juce::String (c.expectedName));
        juce::MemoryBlock saved;
        processor.getStateInformation (saved);
        // The saved state names the same reference as the getter does.
        EXPECT_EQ (juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize())
                       ->getChildByName ("MATCH")->getStringAttribute ("refName"),
                   juce::String (c.expectedName));
    }
}

TEST (MatchReference, AFileOverTenMinutesIsMeasuredOverItsFirst600Seconds)
{
    // 1 kHz for exactly 600 s, then a loud 250 Hz tone that must not be heard.
    constexpr double fileRate = 8000.0;
    // 8000 × 600 = 4,800,000 samples; the file holds 15 s more, 4,920,000 in all.
    const auto firstPart = (juce::int64) (fileRate * 600.0);
    const auto sample = [firstPart] (juce::int64 i) { return i < firstPart ? sine (1000.0, 0.5f, fileRate, i) : sine (250.0, 0.9f, fileRate, i); };

    testing_support::TemporaryFolder folder;
    const auto file = testing_support::writeAudioFileIn (folder, "lang.wav", fileRate, 1, (int) (firstPart + (juce::int64) (fileRate * 15.0)), [&] (int, juce::int64 i) { return sample (i); }, 32);

    GlanzwerkProcessor processor;
    ASSERT_TRUE (processor.loadReference (file));
    ASSERT_TRUE (testing_support::waitForReference (processor));
    ASSERT_TRUE (processor.isReferenceValid());

    const ReferenceAnalysis loaded { processor.getMatchReferenceCurve(), processor.getReferenceLufs(), {} };
    expectMeasurementNear (loaded, measure (fileRate, firstPart, sample), "first 600 s");
    // Band 11 is the band the 250 Hz tone would fill. It stays below −30 dB, so nothing after 600
    // s was read.
    EXPECT_LT (loaded.curveDb[11], -30.0f) << "the 250 Hz tone after 600 s is left out";
}

TEST (MatchReference, AMonoFileIsMeasuredAsIfBothChannelsCarriedIt)
{
    constexpr double fileRate = 44100.0;
    const auto length = (juce::int64) (fileRate * 4.0);
    const auto sample = [] (juce::int64 i) { return sine (100.0, 0.4f, fileRate, i) + sine (5000.0, 0.1f, fileRate, i); };
    // Measured once, with the signal as both channels. The mono file and the stereo file carrying
    // it twice must both give this result.
    const auto expected = measure (fileRate, length, sample);

    testing_support::TemporaryFolder folder;
    struct Case { const char* name; int channels; };

    for (const auto& c : { Case { "mono.wav", 1 }, Case { "stereo.wav", 2 } })
    {
        const auto file = testing_support::writeAudioFileIn (folder, c.name, fileRate, c.channels, (int) length, [&] (int, juce::int64 i) { return sample (i); }, 32);

        GlanzwerkProcessor processor;
        ASSERT_TRUE (processor.loadReference (file));
        ASSERT_TRUE (testing_support::waitForReference (processor));
        ASSERT_TRUE (processor.isReferenceValid()) << c.name;

        expectMeasurementNear ({ processor.getMatchReferenceCurve(), processor.getReferenceLufs(), {} }, expected, c.name);
        EXPECT_EQ (processor.getReferenceName(), c.name);
        // −140 dB is the level of a band without a measurement. Band 30 lies above 0.45·fs at 44.1
        // kHz.
        EXPECT_EQ (processor.getMatchReferenceCurve()[30], -140.0f) << "above 0.45·fs at 44.1 kHz";
    }
}

TEST (MatchReference, StreamsThatChangeFormatMidwayMeasureAsTheSameSongWithoutTheChange)
{
    testing_support::TemporaryFolder folder;

    for (const auto& c : testing_support::formatChanges())
    {
        SCOPED_TRACE (c.what);
        const auto file = testing_support::writeFormatChange (folder, c);
        // The twin has the same song without the format change. It is analysed directly, with a
        // stop check that never stops.
        const auto twin = analyseReferenceAudio (testing_support::writeFormatChangeTwin (folder, c), [] { return false; });
        ASSERT_TRUE (twin.has_value());

        GlanzwerkProcessor processor;
        ASSERT_TRUE (processor.loadReference (file));
        ASSERT_TRUE (testing_support::waitForReference (processor));
        ASSERT_TRUE (processor.isReferenceValid());

        // The tone's band holds the most, at the level of the same tone without the change.
        const auto curve = processor.getMatchReferenceCurve();
        const auto loudest = std::max_element (curve.begin(), curve.end()) - curve.begin();
        const auto twinLoudest = std::max_element (twin->curveDb.begin(), twin->curveDb.end()) - twin->curveDb.begin();
        EXPECT_EQ (loudest, twinLoudest);
        // The loudest band must be the same, and within 0.5 dB; the loudness within 0.3 LU.
        EXPECT_NEAR (curve[(size_t) twinLoudest], twin->curveDb[(size_t) twinLoudest], 0.5);
        EXPECT_NEAR (processor.getReferenceLufs(), twin->lufs, 0.3);
    }
}

TEST (MatchReference, AFileThatCannotBeMeasuredChangesNothingButTheLoadingFlag)
{
    testing_support::TemporaryFolder folder;
    const auto good = testing_support::writeAudioFileIn (folder, "gut.wav", 48000.0, 2, 48000, [] (int, juce::int64 i) { return sine (1000.0, 0.5f, 48000.0, i); });

    juce::MemoryBlock text;
    // 20 bytes of text that are not audio.
    text.append ("kein Audio, nur Text", 20);

    struct Case { const char* what; juce::File file; };
    const Case cases[] = {
        { "text named .wav", writeBytes (folder, "text.wav", text) },
        { "missing file", folder.folder.getChildFile ("fehlt.wav") },
        { "a folder", folder.folder },
        { "no samples", writeBytes (folder, "leer.wav", pcmWav (48000, 0, 0)) },
        { "rate 0", writeBytes (folder, "rate0.wav", pcmWav (0, 2000, 2000)) },
        { "rate 4 GHz", writeBytes (folder, "rate4g.wav", pcmWav (4000000000u, 2000, 2000)) },
        { "rate 100 Hz", writeBytes (folder, "rate100.wav", pcmWav (100, 2000, 2000)) },
        { "a named pipe", folder.folder.getChildFile ("rohr.wav") },
    };
    // The case table only holds the path. The pipe must exist before the loads begin.
    ASSERT_EQ (::mkfifo (folder.folder.getChildFile ("rohr.wav").getFullPathName().toRawUTF8(), 0600), 0);

    GlanzwerkProcessor processor;
    ASSERT_TRUE (processor.loadReference (good));
    ASSERT_TRUE (testing_support::waitForReference (processor));
    ASSERT_TRUE (processor.isReferenceValid());

    const auto curve = processor.getMatchReferenceCurve();
    const auto lufs = processor.getReferenceLufs();

    for (const auto& c : cases)
    {
        processor.matchStateDirty.store (false);
        // Both flags are cleared before each failed load, so any flag the failure set would show.
        processor.matchTargetDirty.store (false);

        ASSERT_TRUE (processor.loadReference (c.file)) << c.what;
        ASSERT_TRUE (testing_support::waitForReference (processor)) << c.what;

        EXPECT_TRUE (processor.isReferenceValid()) << c.what;
        EXPECT_EQ (processor.getReferenceName(), "gut.wav") << c.what;
        EXPECT_EQ (processor.getMatchReferenceCurve(), curve) << c.what;
        EXPECT_EQ (processor.getReferenceLufs(), lufs) << c.what;
        EXPECT_FALSE (processor.matchStateDirty.load()) << c.what;
        EXPECT_FALSE (processor.matchTargetDirty.load()) << c.what;
        // The error starts with the fixed prefix, the file name and ": ", followed by the reason.
        EXPECT_TRUE (processor.getReferenceError().startsWith (juce::String::fromUTF8 ("Analyse fehlgeschlagen: ") + c.file.getFileName() + ": "))
            << c.what << ": " << processor.getReferenceError();
    }
}

TEST (MatchReference, WhatIsNoRegularFileIsRefusedAtOnceAndLaterLoadsWork)
{
    testing_support::TemporaryFolder folder;
    const auto pipe = folder.file ("song.wav");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    const auto good = testing_support::writeAudioFileIn (folder, "gut.wav", 48000.0, 2, 48000, [] (int, juce::int64 i) { return sine (1000.0, 0.5f, 48000.0, i); });

    // Opening a pipe for reading blocks until a writer comes, and none ever does: that the
    // analysis ends at all shows the pipe was refused without being opened.
    auto processor = std::make_unique<GlanzwerkProcessor>();
    ASSERT_TRUE (processor->loadReference (pipe));
    ASSERT_TRUE (testing_support::waitForReference (*processor));
    EXPECT_EQ (processor->getReferenceError(), juce::String::fromUTF8 ("Analyse fehlgeschlagen: song.wav: ist eine Pipe, keine Datei"));
    EXPECT_FALSE (processor->isReferenceValid());

    ASSERT_TRUE (processor->loadReference (good));
    ASSERT_TRUE (testing_support::waitForReference (*processor));
    EXPECT_TRUE (processor->isReferenceValid());
    EXPECT_TRUE (processor->getReferenceError().isEmpty());

    // Nothing is left in the pipe for the closing to wait on. That closing never waits for an
    // analysis is shown by order in DestroyingTheProcessorDuringAnAnalysisReturnsPromptly; here the
    // bound is a watchdog only.
    const auto closing = std::chrono::steady_clock::now();
    // Destroying the processor is timed with a steady clock.
    processor.reset();
    EXPECT_LT (std::chrono::steady_clock::now() - closing, std::chrono::seconds (20));
}

TEST (MatchReference, AFileWhoseHeaderPromisesMoreIsMeasuredOverWhatItHoldsAndShownAsCutOff)
{
    const auto sample = [] (juce::int64 i) { return sine (1000.0, 0.5f, 48000.0, i); };

    const struct { const char* name; juce::uint32 claimedBytes; int frames; const char* shown; } cases[] = {
        // A header that claims 2 GB, as a WAV written to a pipe carries it, promises nothing.
        { "pipe.wav", 0x7ffffff0u, 48000, "pipe.wav" },
        // 15 s announced, 0.52 s there: a file cut off inside its data.
        { "cut-data.wav", 15 * 48000 * 2, 24960, "cut-data.wav (abgeschnitten, nur 0:01 von 0:15)" },
    };

    testing_support::TemporaryFolder folder;
    GlanzwerkProcessor processor;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A header with no data, to which the frames are appended one by one.
        juce::MemoryBlock bytes = pcmWav (48000, c.claimedBytes, 0);

        for (juce::int64 i = 0; i < c.frames; ++i)
        {
            // Scaled by 32767 and rounded to 16 bits. The expected measure decodes the same values
            // divided by 32768.
            const auto value = (juce::int16) std::lround (sample (i) * 32767.0f);
            bytes.append (&value, 2);
        }

        const auto file = writeBytes (folder, c.name, bytes);
        const auto analysis = analyseReferenceAudio (file, [] { return false; });
        ASSERT_TRUE (analysis.has_value());
        expectMeasurementNear (*analysis, measure (48000.0, c.frames, [&] (juce::int64 i) { return std::lround (sample (i) * 32767.0f) / 32768.0f; }),
                               "what is there");

        // The Match-EQ takes it as its reference, and its name shows what it is.
        ASSERT_TRUE (processor.loadReference (file));
        ASSERT_TRUE (testing_support::waitForReference (processor));
        EXPECT_TRUE (processor.isReferenceValid());
        EXPECT_EQ (processor.getReferenceName(), c.shown);
        // A cut-off file still loads without an error; only its shown name tells that it is cut
        // off.
        EXPECT_EQ (processor.getReferenceError(), "");
    }
}

TEST (MatchReference, NonFiniteSamplesCountAsSilence)
{
    const auto sample = [] (juce::int64 i) { return sine (1000.0, 0.5f, 48000.0, i); };
    const auto poisoned = [&] (juce::int64 i)
    {
        const float specials[] = { std::nanf (""), std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() };
        // Every 1000th sample is replaced, cycling through NaN, +infinity and −infinity.
        return i % 1000 == 0 ? specials[(i / 1000) % 3] : sample (i);
    };

    testing_support::TemporaryFolder folder;
    const auto file = testing_support::writeAudioFileIn (folder, "nan.wav", 48000.0, 1, 96000, [&] (int, juce::int64 i) { return poisoned (i); }, 32);
    const auto analysis = analyseReferenceAudio (file, [] { return false; });
    ASSERT_TRUE (analysis.has_value());

    for (const float level : analysis->curveDb)
        EXPECT_TRUE (std::isfinite (level));

    EXPECT_TRUE (std::isfinite (analysis->lufs));
    // The expected signal puts 0 exactly where the file has a non-finite sample.
    const auto expected = measure (48000.0, 96000, [&] (juce::int64 i) { return i % 1000 == 0 ? 0.0f : sample (i); });
    expectMeasurementNear (*analysis, expected, "non-finite samples as 0");
}

TEST (MatchReference, TheAnalysisAsksForAStopBeforeEveryReadBlock)
{
    testing_support::TemporaryFolder folder;
    // Five blocks plus 10 samples, so the last of six read blocks holds 10 samples.
    const auto file = testing_support::writeAudioFileIn (folder, "bloecke.wav", 48000.0, 1, referenceReadBlockSamples * 5 + 10, [] (int, juce::int64 i) { return sine (440.0, 0.3f, 48000.0, i); }, 16);

    int asked = 0;
    EXPECT_TRUE (analyseReferenceAudio (file, [&] { ++asked; return false; }).has_value());
    // The length is what decodes, not what the header says: the read after the last block finds the end.
    EXPECT_EQ (asked, 7) << "six blocks and the read that finds the end";

    asked = 0;
    // The stop answers true on its third ask. The analysis then gives no value, and no further ask
    // follows.
    EXPECT_FALSE (analyseReferenceAudio (file, [&] { return ++asked == 3; }).has_value()) << "stopped before the third block";
    EXPECT_EQ (asked, 3);
}

TEST (MatchReference, DestroyingTheProcessorDuringAnAnalysisReturnsPromptly)
{
    // The file's read is held by the share until the test releases it, so the analysis is under
    // way when the processor goes, on any machine; the destruction must not wait for it.
    StalledShare share;
    ASSERT_TRUE (share.failure().isEmpty()) << share.failure();
    ASSERT_TRUE (testing_support::writeAudioFile (share.backingFolder().getChildFile ("lang.wav"), 48000.0, 1, 48000 * 4,
                                                  [] (int, int i) { return sine (440.0, 0.3f, 48000.0, i); }, 16));

    auto processor = std::make_unique<GlanzwerkProcessor>();
    // The hold is set before the load, so the worker blocks in its first read.
    share.holdRead ("lang.wav");
    ASSERT_TRUE (processor->loadReference (share.file ("lang.wav")));
    ASSERT_TRUE (share.waitForHeldRead ("lang.wav"));

    processor.reset();
    // The read is still held after the destruction, so the destructor did not wait for the worker.
    EXPECT_EQ (share.heldNow ("lang.wav"), 1) << "the destruction returned while the analysis was still in its read";
    share.release ("lang.wav");
    // Once released, the orphaned worker still finishes and closes its file.
    ASSERT_TRUE (share.waitUntilClosed ("lang.wav"));
}
