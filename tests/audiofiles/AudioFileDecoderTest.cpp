#include "audiofiles/AudioFileDecoder.h"
#include "audiofiles/RegularFile.h"
#include "helpers/BlockingPipe.h"
#include "helpers/ChannelLayoutStreams.h"
#include "helpers/FormatChangingStreams.h"
#include "helpers/Mp3Files.h"
#include "helpers/ReferenceFiles.h"
#include "helpers/UniqueTempName.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace testing_support;

#if defined(__SANITIZE_ADDRESS__)
// libvorbisenc 1.3.7 keeps 2848 bytes of every 5.1 encoder it sets up (vorbis_info_clear leaves
// them), also without JUCE around it; the 5.1 test streams are written through it, the product
// only decodes.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:vorbis_encode_setup_init\n";
}
#endif

namespace
{
    constexpr int rate = 48000;
    constexpr int songLength = 10 * rate; // long enough that 30 % of a Vorbis file hold more than its headers
    constexpr double toneHz = 1000.0; // whole cycles in every length below: a loop has no seam

    float tone (int i)
    {
        return 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * toneHz * i / rate);
    }

    struct Decoded
    {
        std::vector<float> left, right;
        double sampleRate = 0.0;
        juce::String error;
        juce::String note; // the cut-off note after the whole file was read
    };

    Decoded decodeAll (const juce::File& file)
    {
        Decoded result;
        auto opened = audioFile::open (file);

        if (opened.decoder == nullptr)
        {
            result.error = opened.error;
            return result;
        }

        result.sampleRate = opened.decoder->sampleRate;
        std::vector<float> l (4096), r (4096);

        for (int n; (n = opened.decoder->read (l.data(), r.data(), 4096)) > 0;)
        {
            result.left.insert (result.left.end(), l.begin(), l.begin() + n);
            result.right.insert (result.right.end(), r.begin(), r.begin() + n);
        }

        if (result.left.empty())
            result.error = audioFile::nothingDecodedMessage (file, *opened.decoder);

        result.note = audioFile::lengthNote (*opened.decoder);

        return result;
    }

    // A test stream written for a case, decoded whole: it must decode at its first part's rate.
    void decodeStream (const juce::File& file, double firstRate, Decoded& decoded)
    {
        ASSERT_TRUE (file.existsAsFile());
        decoded = decodeAll (file);
        ASSERT_TRUE (decoded.error.isEmpty()) << decoded.error;
        EXPECT_EQ (decoded.sampleRate, firstRate);
    }

    // Largest difference from the tone over samples [from, to) of the decoded left channel.
    float largestToneError (const Decoded& decoded, size_t from, size_t to)
    {
        float largest = 0.0f;

        for (size_t i = from; i < to && i < decoded.left.size(); ++i)
            largest = std::max (largest, std::abs (decoded.left[i] - tone ((int) i)));

        return largest;
    }

    void keepFirstBytes (const juce::File& file, juce::int64 bytes)
    {
        juce::MemoryBlock data;
        ASSERT_TRUE (file.loadFileAsData (data));
        ASSERT_TRUE (file.replaceWithData (data.getData(), (size_t) std::min<juce::int64> (bytes, (juce::int64) data.getSize())));
    }

    // A 16-bit stereo WAV whose writer never filled in its sizes, with a LIST chunk before the
    // data: ffmpeg writing to a pipe leaves both at 0xFFFFFFFF (the length was not known while
    // writing), a recorder that crashed at 0 or at the sizes of the empty file it began with.
    juce::File writeUnfinishedWav (const TemporaryFolder& folder, const juce::String& name, int frames, int riffSize, int dataSize)
    {
        juce::MemoryOutputStream out;
        out.write ("RIFF", 4);
        out.writeInt (riffSize);
        out.write ("WAVEfmt ", 8);
        out.writeInt (16);
        out.writeShort (1);
        out.writeShort (2);
        out.writeInt (rate);
        out.writeInt (rate * 4);
        out.writeShort (4);
        out.writeShort (16);
        out.write ("LIST", 4);
        out.writeInt (26);
        out.write ("INFOISFT", 8);
        out.writeInt (14);
        out.write ("Lavf59.27.100\0", 14);
        out.write ("data", 4);
        out.writeInt (dataSize);

        for (int i = 0; i < frames; ++i)
            for (int c = 0; c < 2; ++c)
                out.writeShort ((short) std::lround (tone (i) * 32767.0f));

        const auto file = folder.file (name);
        file.replaceWithData (out.getData(), out.getDataSize());
        return file;
    }
} // namespace

TEST (AudioFileDecoder, FilesOtherPlayersOpenDecodeAsFarAsTheirBytesGoAndSayWhenTheyAreCutOff)
{
    TemporaryFolder folder;
    const auto write = [&] (const juce::String& name) {
        const auto file = folder.file (name);
        EXPECT_TRUE (writeAudioFile (file, rate, 2, songLength, [] (int, int i) { return tone (i); }, 16)) << name;
        return file;
    };
    const auto cut = [&] (const juce::File& file) {
        keepFirstBytes (file, file.getSize() * 3 / 10);
        return file;
    };
    const auto renamed = [&] (const juce::File& file, const juce::String& name) {
        const auto target = folder.file (name);
        EXPECT_TRUE (file.moveFileTo (target)) << name;
        return target;
    };
    const auto mp3 = [&] (const juce::String& name, bool infoHeader) {
        const auto file = folder.file (name);
        EXPECT_TRUE (writeMp3 (file, rate, songLength, tone, infoHeader)) << name;
        return file;
    };

    struct Case
    {
        const char* what;
        juce::File file;
        double shortest, longest; // decoded frames as a share of the song
        float toneTolerance;      // largest difference from the tone over the frames decoded
        const char* note;         // what the decoder says of the file once it has read it all
    };

    // Formats whose header gives a length say how much of it they held; a header without a length
    // (Ogg Vorbis, an MP3 without info header) promises nothing. A WAV header left unfinished gives
    // what the file holds, and says so.
    const auto noLength = juce::String::fromUTF8 ("Dateikopf ohne Längenangabe, Länge aus der Datei: 0:10");
    const int emptyWavRiffSize = 4 + 24 + 34 + 8; // WAVE, fmt, LIST and an empty data chunk
    const Case cases[] = {
        { "WAV written to a pipe", writeUnfinishedWav (folder, "ffmpeg-pipe.wav", songLength, -1, -1), 1.0, 1.0, 1.0e-4f, noLength.toRawUTF8() },
        { "WAV with both sizes 0", writeUnfinishedWav (folder, "absturz.wav", songLength, 0, 0), 1.0, 1.0, 1.0e-4f, noLength.toRawUTF8() },
        { "WAV with the sizes of an empty file", writeUnfinishedWav (folder, "begonnen.wav", songLength, emptyWavRiffSize, 0),
          1.0, 1.0, 1.0e-4f, noLength.toRawUTF8() },
        { "WAV with RIFF size 0, data size 0xFFFFFFFF", writeUnfinishedWav (folder, "gemischt.wav", songLength, 0, -1),
          1.0, 1.0, 1.0e-4f, noLength.toRawUTF8() },
        { "AIFF named .aifc", renamed (write ("aiff.aif"), "aiff.aifc"), 1.0, 1.0, 1.0e-4f, "" },
        { "WAV cut to 30 %", cut (write ("cut.wav")), 0.29, 0.30, 1.0e-4f, "abgeschnitten, nur 0:03 von 0:10" },
        { "AIFF cut to 30 %", cut (write ("cut.aiff")), 0.29, 0.30, 1.0e-4f, "abgeschnitten, nur 0:03 von 0:10" },
        { "FLAC cut to 30 %", cut (write ("cut.flac")), 0.25, 0.30, 1.0e-4f, "abgeschnitten, nur 0:03 von 0:10" },
        { "Ogg Vorbis cut to 30 %", cut (write ("cut.ogg")), 0.15, 0.31, 0.05f, "" }, // the headers take a larger share
        { "MP3 with info header cut to 30 %", cut (mp3 ("cut.mp3", true)), 0.25, 0.31, 0.05f, "abgeschnitten, nur 0:03 von 0:10" },
        { "CBR MP3 without info header", mp3 ("cbr.mp3", false), 1.0, 1.05, 1.0f, "" },
        { "CBR MP3 without info header cut to 30 %", cut (mp3 ("cbr-cut.mp3", false)), 0.25, 0.31, 1.0f, "" },
        { "Whole WAV", write ("ganz.wav"), 1.0, 1.0, 1.0e-4f, "" },
        { "Whole FLAC", write ("ganz.flac"), 1.0, 1.0, 1.0e-4f, "" },
        { "Whole MP3 with info header", mp3 ("ganz.mp3", true), 1.0, 1.0, 0.05f, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto decoded = decodeAll (c.file);
        EXPECT_TRUE (decoded.error.isEmpty()) << decoded.error;

        if (decoded.error.isNotEmpty())
            continue;

        EXPECT_EQ (decoded.sampleRate, (double) rate);
        EXPECT_GE (decoded.left.size(), (size_t) (c.shortest * songLength));
        EXPECT_LE (decoded.left.size(), (size_t) (c.longest * songLength));
        EXPECT_LT (largestToneError (decoded, 0, decoded.left.size()), c.toneTolerance);
        EXPECT_EQ (decoded.left, decoded.right);
        EXPECT_EQ (decoded.note, juce::String::fromUTF8 (c.note));
    }
}

TEST (AudioFileDecoder, FilesWithoutDecodableAudioAreRefusedWithTheirReason)
{
    TemporaryFolder folder;

    // A FLAC file of which only the first 200 bytes arrived: its header promises 10 s.
    const auto header = folder.file ("kopf.flac");
    ASSERT_TRUE (writeAudioFile (header, rate, 2, songLength, [] (int, int i) { return tone (i); }, 16));
    keepFirstBytes (header, 200);

    const auto emptyWav = folder.file ("leer.wav");
    ASSERT_TRUE (writeAudioFile (emptyWav, rate, 2, 0, [] (int, int) { return 0.0f; }, 16));

    const auto emptyFiles = { folder.file ("null.wav"), folder.file ("null.flac"), folder.file ("null.mp3"), folder.file ("null.ogg") };

    for (const auto& file : emptyFiles)
        ASSERT_TRUE (file.create());

    const auto text = folder.file ("notizen.mp3");
    text.replaceWithText ("Das ist kein Klang.");
    const auto unknown = folder.file ("lied.xyz");
    unknown.replaceWithText ("RIFF");

    const struct { juce::File file; const char* reason; } cases[] = {
        { header, "abgeschnitten, keine Audiodaten enthalten" },
        { emptyWav, "enth\xc3\xa4lt keine Audiodaten" },
        { text, "kein lesbares Audioformat" },
        { unknown, "kein lesbares Audioformat" },
        { folder.file ("fehlt.wav"), "nicht gefunden" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (decodeAll (c.file).error, c.file.getFileName() + ": " + juce::String::fromUTF8 (c.reason));

    // A song file of 0 bytes has no format to tell, only no audio.
    for (const auto& file : emptyFiles)
        EXPECT_EQ (decodeAll (file).error, file.getFileName() + juce::String::fromUTF8 (": enthält keine Audiodaten"));
}

TEST (AudioFileDecoder, EveryExtensionOfTheSongListReachesADecoderInAnyLetterCase)
{
    // The list that dialogs, drops, folder scans and the bridge go by must match what open()
    // dispatches on: an empty file whose extension reaches a decoder has no audio, one that
    // reaches none has no readable format.
    TemporaryFolder folder;
    const auto noAudio = juce::String::fromUTF8 (": enthält keine Audiodaten");

    for (const auto& extension : audioFile::songFileExtensions())
        for (const auto& spelling : { extension, extension.toUpperCase() })
        {
            const auto file = folder.file ("null." + spelling);
            ASSERT_TRUE (file.create());
            EXPECT_TRUE (audioFile::hasSongFileExtension (file)) << spelling;
            EXPECT_EQ (decodeAll (file).error, file.getFileName() + noAudio);
        }

    for (const auto* name : { "null.m4a", "null.wav.txt", "wav" })
    {
        const auto file = folder.file (name);
        ASSERT_TRUE (file.create());
        EXPECT_FALSE (audioFile::hasSongFileExtension (file)) << name;
        EXPECT_EQ (decodeAll (file).error, file.getFileName() + ": kein lesbares Audioformat");
    }
}

TEST (AudioFileDecoder, AnMp3WithAnInfoHeaderLosesItsEncoderDelayAndPaddingSoALoopHasNoGap)
{
    TemporaryFolder folder;
    const auto file = folder.file ("schleife.mp3");
    ASSERT_TRUE (writeMp3 (file, rate, songLength, tone, true));

    const auto decoded = decodeAll (file);
    ASSERT_TRUE (decoded.error.isEmpty()) << decoded.error;

    // Exactly the frames that went in, in their place: the end runs on into the start as the tone
    // does, where delay and padding would put 40 ms of near-silence into every pass.
    // The difference left is the coding noise of 192 kbit/s (about 0.016 here).
    ASSERT_EQ (decoded.left.size(), (size_t) songLength);
    EXPECT_LT (largestToneError (decoded, 0, 2048), 0.03f) << "start";
    EXPECT_LT (largestToneError (decoded, songLength - 2048, songLength), 0.03f) << "end";
    EXPECT_LT (largestToneError (decoded, 0, songLength), 0.03f) << "whole";
}

TEST (AudioFileDecoder, WhatIsNoRegularFileIsRefusedAtOnceWithoutOpeningIt)
{
    TemporaryFolder folder;

    const auto pipe = folder.file ("song.wav");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);

    // A socket's path must be short: it goes in a folder of its own under /tmp, named for this
    // process alone (the same test runs in the sanitizer build beside this one) and removed with
    // the socket on every way out of the test.
    struct SocketFile
    {
        SocketFile() { folder.createDirectory(); }
        ~SocketFile()
        {
            if (fd >= 0)
                ::close (fd);

            folder.deleteRecursively();
        }

        const juce::File folder { juce::File ("/tmp").getChildFile (uniqueTempName ("gw")) };
        const juce::File file { folder.getChildFile ("s.wav") };
        int fd = ::socket (AF_UNIX, SOCK_STREAM, 0);
    } boundSocket;

    const auto& socketFile = boundSocket.file;
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy (address.sun_path, socketFile.getFullPathName().toRawUTF8(), sizeof (address.sun_path) - 1);
    ASSERT_EQ (::bind (boundSocket.fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)), 0);

    const struct { juce::File file; const char* reason; } cases[] = {
        { pipe, "ist eine Pipe, keine Datei" },
        { socketFile, "ist ein Socket, keine Datei" },
        { juce::File ("/dev/null"), "ist ein Ger\xc3\xa4t, keine Datei" },
        { folder.folder, "ist ein Ordner, keine Datei" },
    };

    for (const auto& c : cases)
    {
        // The pipe shows it: a decode that opened it would wait for a writer that never comes.
        Decoded decoded;
        EXPECT_TRUE (testing_support::returnsWithoutOpening (pipe, [&] { decoded = decodeAll (c.file); })) << c.file.getFileName();
        EXPECT_EQ (decoded.error, c.file.getFileName() + ": " + juce::String::fromUTF8 (c.reason));
        EXPECT_EQ (regularFile::refusal (c.file), decoded.error);
    }
}

TEST (AudioFileDecoder, StreamsThatChangeFormatMidwayKeepTheFirstPartsLayoutRateLengthAndPitch)
{
    TemporaryFolder folder;

    for (const auto& c : formatChanges())
    {
        SCOPED_TRACE (c.what);
        const auto file = writeFormatChange (folder, c);
        Decoded decoded;
        ASSERT_NO_FATAL_FAILURE (decodeStream (file, c.firstRate, decoded));

        juce::String ffmpegError;
        const auto expected = ffmpegFrames (file, ffmpegError);
        ASSERT_GT (expected, 0) << ffmpegError;

        const int count = (int) decoded.left.size();
        EXPECT_NEAR (count, expected, c.frameTolerance) << count / decoded.sampleRate << " s";

        for (const auto* channel : { &decoded.left, &decoded.right })
        {
            const auto hz = partFrequencies (channel->data(), count, decoded.sampleRate);
            EXPECT_NEAR (hz[0], c.toneHz, 1.0) << "first part";
            EXPECT_NEAR (hz[1], c.toneHz, 1.0) << "second part";
        }

        // Both parts at the level they were written with: a mono part on both sides, a stereo
        // part of a mono stream as the mean of its sides.
        const auto partRms = [&] (const std::vector<float>& x, int part) {
            const auto from = (size_t) ((part * formatChangePartSeconds + 0.5) * c.firstRate);
            const auto to = std::min (x.size(), (size_t) (((part + 1) * formatChangePartSeconds - 0.5) * c.firstRate));
            double sum = 0.0;

            for (auto i = from; i < to; ++i)
                sum += (double) x[i] * x[i];

            return to > from ? std::sqrt (sum / (double) (to - from)) : 0.0;
        };

        for (int part = 0; part < 2; ++part)
        {
            EXPECT_NEAR (partRms (decoded.left, part), formatChangeAmplitude / std::sqrt (2.0), 0.02) << "part " << part;
            EXPECT_NEAR (partRms (decoded.right, part), formatChangeAmplitude / std::sqrt (2.0), 0.02) << "part " << part;
        }
    }
}

TEST (AudioFileDecoder, EveryPartPutsItsFrontLeftAndRightOnTheTwoSidesAtTheLengthFfmpegDecodes)
{
    TemporaryFolder folder;

    for (const auto& c : layoutCases())
    {
        SCOPED_TRACE (c.what);
        const auto file = writeLayoutCase (folder, c);
        const double rate = c.parts[0].rate;
        Decoded decoded;
        ASSERT_NO_FATAL_FAILURE (decodeStream (file, rate, decoded));

        const auto reference = ffmpegFrontChannels (file);
        ASSERT_TRUE (reference.error.isEmpty()) << reference.error;
        EXPECT_NEAR ((double) decoded.left.size(), (double) reference.left.size(), c.frameTolerance)
            << decoded.left.size() / rate << " s, ffmpeg " << reference.left.size() / rate << " s";

        for (int p = 0; p < (int) c.parts.size(); ++p)
        {
            SCOPED_TRACE ("part " + std::to_string (p));

            // ffmpeg hears the tones where the file's format puts them, so the stream is as meant.
            EXPECT_NEAR (layoutPartFrequency (reference.left, rate, p), frontLeftHz, 1.0) << "ffmpeg";
            EXPECT_NEAR (layoutPartFrequency (reference.right, rate, p), frontRightHz, 1.0) << "ffmpeg";
            EXPECT_NEAR (layoutPartFrequency (decoded.left, rate, p), frontLeftHz, 1.0);
            EXPECT_NEAR (layoutPartFrequency (decoded.right, rate, p), frontRightHz, 1.0);
        }
    }
}
