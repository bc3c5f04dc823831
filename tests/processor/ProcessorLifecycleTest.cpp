/*
 * Checks the processor's fixed description (buses, program, tail length), which bus layouts it
 * accepts, the latency it reports at each sample rate, and that it passes audio through before
 * being prepared. It also checks saving and restoring state. The anonymous-namespace helpers build
 * bus layouts, capture what getStateInformation writes, and wrap hand-written XML in the binary
 * form that copyXmlToBinary produces, so setStateInformation can be fed arbitrary trees. The state
 * tests confirm that parameters and the nine-slot processing order survive a round trip. They also
 * confirm that malformed blocks, a foreign root tag, an invalid order or non-finite values leave
 * current values in place or fall back to defaults.
 */
#include "processor/GlanzwerkProcessor.h"

#include <gtest/gtest.h>

namespace processor_lifecycle_test
{
namespace
{
    using Set = juce::AudioChannelSet;

    // Buses are added in the listed order. An empty list leaves that side with no buses at all,
    // which the "no input bus" case relies on.
    juce::AudioProcessor::BusesLayout makeLayout (std::initializer_list<Set> inputs, std::initializer_list<Set> outputs)
    {
        juce::AudioProcessor::BusesLayout layout;
        for (auto& set : inputs)
            layout.inputBuses.add (set);
        for (auto& set : outputs)
            layout.outputBuses.add (set);
        return layout;
    }

    juce::MemoryBlock saveState (GlanzwerkProcessor& processor)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }

    // The text must parse, because the parsed element is dereferenced directly.
    juce::MemoryBlock wrapXml (const juce::String& xmlText)
    {
        auto xml = juce::parseXML (xmlText);
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (*xml, block);
        return block;
    }
} // namespace

TEST (ProcessorLifecycle, DeclaresThreeBusesAndOneNamedProgram)
{
    GlanzwerkProcessor processor;
    EXPECT_EQ (processor.getName(), "Glanzwerk");
    // There are two inputs, the main one and a sidechain that starts disabled.
    EXPECT_EQ (processor.getBusCount (true), 2);
    EXPECT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (true, 1)->getName(), "Sidechain");
    EXPECT_FALSE (processor.getBus (true, 1)->isEnabled());
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getProgramName (0), "Standard");
    EXPECT_DOUBLE_EQ (processor.getTailLengthSeconds(), 0.05);
}

TEST (ProcessorLifecycle, AcceptsMonoAndStereoWithAnOptionalSidechain)
{
    GlanzwerkProcessor processor;
    const auto mono = Set::mono(), stereo = Set::stereo(), off = Set::disabled();

    struct Case { juce::AudioProcessor::BusesLayout layout; bool accepted; const char* what; };
    // Every accepted case has mono or stereo with equal main input and output, and a sidechain
    // that is either off or has the same width as the main bus.
    const Case cases[] = {
        { makeLayout ({ stereo, off }, { stereo }), true, "stereo, sidechain off" },
        { makeLayout ({ mono, off }, { mono }), true, "mono, sidechain off" },
        { makeLayout ({ stereo, stereo }, { stereo }), true, "stereo with stereo sidechain" },
        { makeLayout ({ mono, mono }, { mono }), true, "mono with mono sidechain" },
        { makeLayout ({ stereo, Set::createLCR() }, { stereo }), false, "3-channel sidechain" },
        { makeLayout ({ mono, off }, { stereo }), false, "mono in, stereo out" },
        { makeLayout ({}, { stereo }), false, "no input bus" },
        { makeLayout ({ Set::create5point1(), off }, { Set::create5point1() }), false, "surround" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (processor.checkBusesLayoutSupported (c.layout), c.accepted) << c.what;
}

TEST (ProcessorLifecycle, ReportsTheLookAheadPlusTheTruePeakAlignmentAndTheOversamplersFourAsLatency)
{
    GlanzwerkProcessor processor;
    // 1.5 ms of look-ahead, the true-peak detector's 24 samples, the maximizer's band limit's 32 and
    // the exciter's 4. Before any prepare the latency is already the default rate's (hosts may read
    // it that early).
    EXPECT_EQ (processor.getLatencySamples(), 132);

    // At 48 kHz, 1.5 ms is 72 samples, and 72 + 24 + 32 + 4 = 132. At 44.1 kHz it is 66 samples,
    // giving 126. At 96 kHz it is 144 samples, giving 204.
    const std::pair<double, int> cases[] = { { 44100.0, 126 }, { 48000.0, 132 }, { 96000.0, 204 } };

    for (auto [rate, latency] : cases)
    {
        // The same instance is re-prepared for each rate, so the reported latency must follow the
        // latest rate rather than the first one.
        processor.prepareToPlay (rate, 512);
        EXPECT_EQ (processor.getLatencySamples(), latency) << rate;
    }
}

TEST (ProcessorLifecycle, AudioBeforePrepareAndOnMonoPassesThrough)
{
    GlanzwerkProcessor processor;
    // Channel 0 carries a slow sine and channel 1 a constant 0.5. With no prepareToPlay, the block
    // must come back bit-for-bit unchanged.
    juce::AudioBuffer<float> buffer (2, 700);
    for (int i = 0; i < 700; ++i)
    {
        buffer.setSample (0, i, std::sin (0.01f * (float) i));
        buffer.setSample (1, i, 0.5f);
    }
    juce::AudioBuffer<float> original (buffer);
    juce::MidiBuffer midi;

    processor.processBlock (buffer, midi);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 700; ++i)
            ASSERT_EQ (buffer.getSample (ch, i), original.getSample (ch, i));
}

TEST (ProcessorState, RestoresParametersAndOrderIntoAFreshInstance)
{
    GlanzwerkProcessor source;
    source.setParameterValue ("max_ceiling", -2.5f);
    source.setParameterValue ("eq_b3_used", 1.0f);
    source.setParameterValue ("eq_b3_freq", 2200.0f);
    source.setParameterValue ("dyn_k2_ratio", 4.0f);
    // This is a permutation of 0 to 8 with stage 3 moved to the front and the last two swapped.
    const int order[] = { 3, 0, 1, 2, 4, 5, 6, 8, 7 };
    source.applyOrder (order);

    const auto block = saveState (source);
    const auto* bytes = static_cast<const uint8_t*> (block.getData());
    ASSERT_GT (block.getSize(), 9u);
    // The block starts with a fixed 4-byte header value, read little-endian, and ends with a zero
    // byte.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), 0x21324356u);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    GlanzwerkProcessor restored;
    restored.setStateInformation (block.getData(), (int) block.getSize());

    // max_gain is never set, so its default value must also survive the round trip.
    for (auto* id : { "max_ceiling", "eq_b3_used", "eq_b3_freq", "dyn_k2_ratio", "max_gain" })
        EXPECT_FLOAT_EQ (restored.apvts.getRawParameterValue (id)->load(), source.apvts.getRawParameterValue (id)->load()) << id;

    EXPECT_EQ (restored.getOrder(), (std::array<int, 9> { 3, 0, 1, 2, 4, 5, 6, 8, 7 }));
}

TEST (ProcessorState, MalformedBlocksChangeNothing)
{
    GlanzwerkProcessor processor;
    processor.setParameterValue ("max_gain", 5.0f);
    const auto before = saveState (processor);

    // Clears the four bytes that follow the header value.
    auto zeroLength = before;
    static_cast<uint8_t*> (zeroLength.getData())[4] = 0;
    static_cast<uint8_t*> (zeroLength.getData())[5] = 0;
    static_cast<uint8_t*> (zeroLength.getData())[6] = 0;
    static_cast<uint8_t*> (zeroLength.getData())[7] = 0;

    auto badMagic = before;
    static_cast<uint8_t*> (badMagic.getData())[0] = 'X';

    // There are five rejected inputs: an empty block, the first 8 bytes only, the cleared bytes, a
    // wrong first byte, and XML whose root tag is not the processor's own. After each one,
    // max_gain must still be 5 and the order the identity.
    const juce::MemoryBlock blocks[] = {
        juce::MemoryBlock(),
        juce::MemoryBlock (before.getData(), 8),
        zeroLength,
        badMagic,
        wrapXml ("<FREMD order=\"8 7 6 5 4 3 2 1 0\"><PARAM id=\"max_gain\" value=\"1\"/></FREMD>"),
    };

    for (const auto& block : blocks)
    {
        processor.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("max_gain")->load(), 5.0f);
        EXPECT_EQ (processor.getOrder(), (std::array<int, 9> { 0, 1, 2, 3, 4, 5, 6, 7, 8 }));
    }
}

TEST (ProcessorState, InvalidStoredOrderKeepsTheCurrentOrderInTheTree)
{
    // The three invalid orders are one with only eight entries, one with a duplicate, and an empty
    // string.
    for (auto* order : { "0 1 2 3 4 5 6 7", "0 1 1 3 4 5 6 7 8", "" })
    {
        GlanzwerkProcessor processor;
        const int current[] = { 1, 0, 2, 3, 4, 5, 6, 7, 8 };
        processor.applyOrder (current);

        const auto block = wrapXml ("<GLANZWERK order=\"" + juce::String (order) + "\"/>");
        processor.setStateInformation (block.getData(), (int) block.getSize());

        EXPECT_EQ (processor.getOrder(), (std::array<int, 9> { 1, 0, 2, 3, 4, 5, 6, 7, 8 })) << order;
        // The tree stores the order as space-separated indices, and an invalid stored order must
        // not overwrite them.
        EXPECT_EQ (processor.apvts.state.getProperty ("order").toString(), "1 0 2 3 4 5 6 7 8") << order;
    }
}

TEST (ProcessorState, NonFiniteStoredValuesBecomeDefaults)
{
    GlanzwerkProcessor processor;
    // The two out-of-range values parse as infinite, so those parameters go to their defaults: -1
    // for max_ceiling and 0 for in_gain. The finite max_gain of 6 is still applied from the same
    // block.
    const auto block = wrapXml ("<GLANZWERK><PARAM id=\"max_ceiling\" value=\"1e999\"/>"
                                "<PARAM id=\"in_gain\" value=\"-1e999\"/><PARAM id=\"max_gain\" value=\"6\"/></GLANZWERK>");
    processor.setStateInformation (block.getData(), (int) block.getSize());

    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("max_ceiling")->load(), -1.0f);
    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("in_gain")->load(), 0.0f);
    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("max_gain")->load(), 6.0f);
}
} // namespace processor_lifecycle_test
