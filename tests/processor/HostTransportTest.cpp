/*
 * Checks two things: how transportFromHost turns a host play-head position and a standalone flag
 * into a TransportSnapshot, and that the full processor, driven by juce::AudioProcessorPlayer,
 * plays the loaded reference song at its level-matched loudness. withTime builds the positions for
 * the case table. StereoDevice only answers the player's queries with one rate and one block size;
 * the test never starts it and calls the player's audio callback itself, block by block. For each
 * wrapper type, the player is given the processor, then prepared through audioDeviceAboutToStart,
 * then fed blocks, and the processor is detached before it goes out of scope.
 */
#include "helpers/ProcessorRunner.h"
#include "helpers/ReferenceFiles.h"
#include "processor/HostTransport.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
    using Position = juce::AudioPlayHead::PositionInfo;

    // Gives a position that carries only a time, in seconds and in samples counted at 48 kHz (12.0
    // s gives 576000 samples). The cases then add a tempo, a musical position or the playing flag
    // on top of it.
    Position withTime (double seconds)
    {
        Position position;
        position.setTimeInSeconds (seconds);
        position.setTimeInSamples ((juce::int64) (seconds * 48000.0));
        return position;
    }

    // A stereo sound card as far as juce::AudioProcessorPlayer asks; the test calls its callback itself.
    struct StereoDevice : juce::AudioIODevice
    {
        // Every rate and buffer-size query returns these two values, so the player prepares the
        // processor at exactly this rate and block.
        StereoDevice (double rateToUse, int blockToUse) : juce::AudioIODevice ("Test", "Test"), rate (rateToUse), block (blockToUse) {}

        juce::StringArray getOutputChannelNames() override { return { "L", "R" }; }
        juce::StringArray getInputChannelNames() override { return { "L", "R" }; }
        juce::Array<double> getAvailableSampleRates() override { return { rate }; }
        juce::Array<int> getAvailableBufferSizes() override { return { block }; }
        int getDefaultBufferSize() override { return block; }
        juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override { return {}; }
        void close() override {}
        bool isOpen() override { return true; }
        void start (juce::AudioIODeviceCallback*) override {}
        void stop() override {}
        bool isPlaying() override { return true; }
        juce::String getLastError() override { return {}; }
        int getCurrentBufferSizeSamples() override { return block; }
        double getCurrentSampleRate() override { return rate; }
        int getCurrentBitDepth() override { return 32; }
        // Mask 3 has bits 0 and 1 set, so both output channels count as active; the same holds for
        // the inputs below.
        juce::BigInteger getActiveOutputChannels() const override { return juce::BigInteger (3); }
        juce::BigInteger getActiveInputChannels() const override { return juce::BigInteger (3); }
        int getOutputLatencyInSamples() override { return 0; }
        int getInputLatencyInSamples() override { return 0; }

        double rate;
        int block;
    };
} // namespace

// The table shows which positions are trusted. A bare time, whether a sample count or all zeros,
// still gives "playing, no time", so the reference runs freely. A stopped host that also gives a
// tempo or a musical position stops the reference at its time. A playing host without a time plays
// without positioning.
TEST (HostTransport, OnlyARealTransportStopsOrPositionsTheReference)
{
    struct Case
    {
        const char* name;
        juce::Optional<Position> position;
        bool standalone;
        // Fields in the order isPlaying, hasTime, timeSeconds. An untrusted transport is expected
        // to come out as playing with a time of 0.
        TransportSnapshot expected;
    };

    auto stoppedWithTempo = withTime (12.0);
    stoppedWithTempo.setBpm (120.0);
    auto stoppedAtBeat = withTime (3.0);
    stoppedAtBeat.setPpqPosition (6.0);
    auto playing = withTime (7.5);
    playing.setIsPlaying (true);
    auto playingWithoutTime = Position();
    playingWithoutTime.setIsPlaying (true);

    const Case cases[] = {
        { "no position", juce::nullopt, false, { true, false, 0.0 } },
        { "a running sample count only (JUCE's standalone player)", withTime (42.0), false, { true, false, 0.0 } },
        { "an empty process context (all fields zero)", withTime (0.0), false, { true, false, 0.0 } },
        { "a stopped host with a tempo", stoppedWithTempo, false, { false, true, 12.0 } },
        { "a stopped host with a musical position", stoppedAtBeat, false, { false, true, 3.0 } },
        { "a playing host", playing, false, { true, true, 7.5 } },
        { "a playing host without a time", playingWithoutTime, false, { true, false, 0.0 } },
        { "the standalone program ignores any play head", stoppedWithTempo, true, { true, false, 0.0 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Called with the optional position as given, including nullopt, and the flag telling
        // whether the standalone wrapper is running.
        const auto transport = transportFromHost (c.position, c.standalone);
        EXPECT_EQ (transport.isPlaying, c.expected.isPlaying);
        EXPECT_EQ (transport.hasTime, c.expected.hasTime);
        // Exact comparison, because a trusted time is expected to come back exactly as it was set.
        EXPECT_EQ (transport.timeSeconds, c.expected.timeSeconds);
    }
}

// The standalone program runs the processor through juce::AudioProcessorPlayer, whose play head
// never plays. With every parameter at its default ("Mit DAW starten/stoppen" on) and "Referenz
// hören" switched on, the reference song is what comes out, brought to the master's loudness.
TEST (HostTransport, TheStandalonePlayerHearsTheReferenceAtItsMatchedLevel)
{
    constexpr double rate = 48000.0;
    constexpr int block = 480;

    TemporaryFolder folder;
    const auto file = folder.file ("Referenz.wav");
    // A 6 s reference of a 997 Hz sine at amplitude 0.25 on both channels, in 32-bit samples. That
    // is longer than the 4 s of master, so the song never ends during the run.
    ASSERT_TRUE (writeAudioFile (file, rate, 2, (int) rate * 6, sine (rate, 997.0, 0.25f), 32));

    // Both wrapper types get the same play head, which never plays. Getting the same result in
    // both shows that the play head, not the wrapper type, decides that the reference plays.
    for (const auto type : { juce::AudioProcessor::wrapperType_Standalone, juce::AudioProcessor::wrapperType_Undefined })
    {
        SCOPED_TRACE (type == juce::AudioProcessor::wrapperType_Standalone ? "standalone" : "another wrapper, same play head");
        // Only the next constructed processor takes this type. Setting it back to Undefined right
        // after keeps any later construction unaffected.
        juce::AudioProcessor::setTypeOfNextNewPlugin (type);
        GlanzwerkProcessor processor;
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

        processor.referencePlayer.setSampleRate (rate);
        processor.referencePlayer.load (file);
        // The file loads asynchronously; listening is switched on only after the loaded song is in
        // place.
        ASSERT_TRUE (waitForLoads (processor.referencePlayer));
        processor.setParameterValue ("ref_listen", 1.0f);

        StereoDevice device (rate, block);
        juce::AudioProcessorPlayer player;
        player.setProcessor (&processor);
        // Calling this is what runs prepareToPlay, at the device's 48 kHz and 480 samples.
        player.audioDeviceAboutToStart (&device); // prepares the processor

        juce::AudioIODeviceCallbackContext context;
        const auto master = makeMusicLikeSignal (rate, 4.0);
        std::vector<float> outLeft ((size_t) block), outRight ((size_t) block);
        double sumSquares = 0.0;
        int counted = 0;

        // 4 s at 48 kHz gives 192000 samples, which is exactly 400 blocks of 480.
        for (int offset = 0; offset + block <= master.size(); offset += block)
        {
            const float* inputs[] = { master.left.data() + offset, master.right.data() + offset };
            float* outputs[] = { outLeft.data(), outRight.data() };
            // The same, empty context is passed on every call.
            player.audioDeviceIOCallbackWithContext (inputs, 2, outputs, 2, block, context);

            // After the meters have settled (3 s short-term window), the output is a 997 Hz tone.
            if (offset >= (int) (3.5 * rate))
                for (int i = 0; i < block; ++i, ++counted)
                    sumSquares += 0.5 * (outLeft[(size_t) i] * outLeft[(size_t) i] + outRight[(size_t) i] * outRight[(size_t) i]);
        }

        // Only samples from 3.5 s on are counted: offsets 168000 to 191520, which is 50 blocks or
        // 24000 samples.
        ASSERT_GT (counted, 0);
        // The mean of the per-sample channel average of squares, in dB. The 1e-30 keeps the
        // logarithm finite if the output were silent.
        const auto outputDb = 10.0 * std::log10 (sumSquares / counted + 1e-30);
        // The RMS of a sine with amplitude 0.25 is 0.25/√2 ≈ 0.177, which is about −15.05 dBFS.
        const auto songDb = 20.0 * std::log10 (0.25 / std::sqrt (2.0));
        // After 4 s of audio the song stands at about 4 s, so it ran from its start in step with
        // the blocks.
        EXPECT_NEAR (processor.referencePlayer.positionSeconds.load(), 4.0, 0.05);
        EXPECT_NEAR (outputDb, songDb + processor.referenceLevelOffsetDb.load(), 0.5);
        // A level offset larger than 1 dB shows that matching actually changed the level, so the
        // comparison above is not passed trivially by an offset of 0.
        EXPECT_GT (std::abs (processor.referenceLevelOffsetDb.load()), 1.0f); // the level was matched
        // Detaches the processor before the local one is destroyed at the end of the loop body.
        player.setProcessor (nullptr);
    }
}
