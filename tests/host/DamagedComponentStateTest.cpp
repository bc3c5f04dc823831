#include "host/RestoreSettled.h"
#include "host/Vst3Module.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace Steinberg;

// A damaged project hands the component a damaged state. The end of that state is JUCE's own
// trailer ([plug-in state][int64 0][private data][int64 size]["JUCEPrivateData"]), read by the VST3
// wrapper before the plug-in sees anything; no damage there may crash the host or stop the plug-in.
namespace
{
    constexpr const char* trailerIdentifier = "JUCEPrivateData";

    struct DamagedComponentState : ::testing::Test
    {
        host::Vst3Module module { juce::File (GLANZWERK_VST3_BINARY) };
        std::unique_ptr<host::Vst3Plugin> plugin;
        juce::MemoryBlock defaults, changed;

        static constexpr int blockSize = 64;
        host::ProcessBuffers buffers { blockSize };

        void SetUp() override
        {
            ASSERT_NE (module.factory, nullptr) << module.error;
            plugin = std::make_unique<host::Vst3Plugin> (module);
            ASSERT_TRUE (plugin->error.isEmpty()) << plugin->error;
            ASSERT_NE (plugin->processor, nullptr);

            // Two full states as the host saves them, the second away from the defaults so that a
            // restore that did not happen would show.
            defaults = host::readComponentState (*plugin->component);
            juce::MemoryBlock ownBlock;
            auto xml = juce::AudioProcessor::getXmlFromBinary (defaults.getData(), (int) defaults.getSize());
            ASSERT_NE (xml, nullptr);
            for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
                if (param->getStringAttribute ("id") == "max_gain")
                    param->setAttribute ("value", 7.5);
            juce::AudioProcessor::copyXmlToBinary (*xml, ownBlock);
            ASSERT_EQ (setState (ownBlock), kResultOk);
            changed = settledState();
            ASSERT_NE (changed, defaults);

            ASSERT_EQ (plugin->component->activateBus (Vst::kAudio, Vst::kInput, 0, true), kResultTrue);
            ASSERT_EQ (plugin->component->activateBus (Vst::kAudio, Vst::kOutput, 0, true), kResultTrue);
            Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, blockSize, 48000.0 };
            ASSERT_EQ (plugin->processor->setupProcessing (setup), kResultOk);
            ASSERT_EQ (plugin->component->setActive (true), kResultOk);
            plugin->processor->setProcessing (true);
        }

        void TearDown() override
        {
            if (plugin != nullptr && plugin->processor != nullptr)
            {
                plugin->processor->setProcessing (false);
                plugin->component->setActive (false);
            }

            plugin.reset();
        }

        /** The component's state once the plug-in has completed a restore (its records of the
            player and the match are in it). */
        juce::MemoryBlock settledState()
        {
            const auto read = [this] { return host::readComponentState (*plugin->component); };
            const bool settled = host::waitUntilRestoreSettled ([&]
            {
                const auto state = read();
                return juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
            });

            EXPECT_TRUE (settled) << "the restore never completed";
            return read();
        }

        tresult setState (const juce::MemoryBlock& state)
        {
            auto stream = owned (new MemoryStream (const_cast<void*> (state.getData()), (TSize) state.getSize()));
            return plugin->component->setState (stream);
        }

        /** One block of a tone through the main bus: true when it was processed and is finite. */
        bool processesAudio()
        {
            for (int i = 0; i < blockSize; ++i)
                buffers.input[0][(size_t) i] = buffers.input[1][(size_t) i] = 0.25f * std::sin (0.1f * (float) i);

            if (plugin->processor->process (buffers.prepare (blockSize, false, 0)) != kResultOk)
                return false;

            for (const auto& channel : buffers.output)
                for (auto sample : channel)
                    if (! std::isfinite (sample))
                        return false;

            return true;
        }

        /** The damaged state is survived, the plug-in still plays, and a good state given next is
            restored exactly. */
        void expectSurvived (const juce::MemoryBlock& damaged, const juce::String& what)
        {
            ASSERT_EQ (setState (defaults), kResultOk) << what;
            setState (damaged);
            EXPECT_TRUE (processesAudio()) << what;
            EXPECT_EQ (setState (changed), kResultOk) << what;
            EXPECT_EQ (host::readComponentState (*plugin->component), changed) << what;
        }

        /** Where the trailer starts: its leading int64 zero. */
        size_t trailerStart() const
        {
            const auto identifierSize = std::strlen (trailerIdentifier);
            const auto* bytes = static_cast<const char*> (changed.getData());
            juce::uint64 privateDataSize;
            std::memcpy (&privateDataSize, bytes + changed.getSize() - identifierSize - sizeof (juce::uint64), sizeof (juce::uint64));
            return changed.getSize() - identifierSize - 2 * sizeof (juce::uint64) - (size_t) juce::ByteOrder::swapIfBigEndian (privateDataSize);
        }
    };
} // namespace

TEST_F (DamagedComponentState, TheSavedStateEndsWithTheWrappersTrailer)
{
    const auto identifierSize = std::strlen (trailerIdentifier);
    ASSERT_GT (changed.getSize(), identifierSize + 16);
    EXPECT_EQ (std::memcmp (static_cast<const char*> (changed.getData()) + changed.getSize() - identifierSize, trailerIdentifier, identifierSize), 0);
    const auto start = trailerStart();
    ASSERT_LT (start, changed.getSize());
    EXPECT_EQ (juce::MemoryBlock (static_cast<const char*> (changed.getData()) + start, 8), juce::MemoryBlock (8, true));
}

TEST_F (DamagedComponentState, EverySingleBitFlipInTheLast40BytesIsSurvived)
{
    ASSERT_GE (changed.getSize(), 40u);

    for (auto byte = changed.getSize() - 40; byte < changed.getSize(); ++byte)
    {
        for (int bit = 0; bit < 8; ++bit)
        {
            auto damaged = changed;
            static_cast<juce::uint8*> (damaged.getData())[byte] ^= (juce::uint8) (1u << bit);
            expectSurvived (damaged, "Byte " + juce::String ((int) byte) + " Bit " + juce::String (bit));
        }
    }
}

TEST_F (DamagedComponentState, EveryTruncationInsideTheTrailerIsSurvived)
{
    const auto start = trailerStart();
    ASSERT_LT (start, changed.getSize());

    for (auto length = start; length < changed.getSize(); ++length)
        expectSurvived (juce::MemoryBlock (changed.getData(), length), juce::String ((int) length) + " Bytes");
}
