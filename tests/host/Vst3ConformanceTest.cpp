/*
 * Drives the plug-in through its raw VST3 interfaces the way a conformance validator's extensive
 * run does. Each test gets a freshly loaded module and plug-in from SetUp. Processing tests first
 * call arrange, then startProcessing to switch buses on, set up and activate; stopProcessing
 * undoes this in reverse order. The tests cover unit and parameter metadata, program names,
 * malformed state streams, bus arrangement and switching, every block size, silent input with a
 * sidechain, and automation within a block. Host buffers come from host::ProcessBuffers, whose
 * prepare() rebuilds the bus layout and pointers before each process call.
 */
#include "host/PluginHostFixture.h"
#include "host/Vst3Module.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace Steinberg;

// The checks a VST3 host's conformance validator runs in its extensive mode, made directly on
// the plug-in's VST3 interfaces.
namespace
{
    struct Vst3Conformance : ::testing::Test
    {
        host::Vst3Module module { juce::File (GLANZWERK_VST3_BINARY) };
        std::unique_ptr<host::Vst3Plugin> plugin;

        void SetUp() override
        {
            // A fatal failure in SetUp makes gtest skip the test body, so the tests can use
            // plugin, processor, component and controller without null checks.
            ASSERT_NE (module.factory, nullptr) << module.error;
            plugin = std::make_unique<host::Vst3Plugin> (module);
            ASSERT_TRUE (plugin->error.isEmpty()) << plugin->error;
            ASSERT_NE (plugin->processor, nullptr);
        }

        // Ends the component and controller before the module's destructor releases the factory
        // and calls ModuleExit.
        void TearDown() override { plugin.reset(); }

        // Asks for a main input and a sidechain input, with one output matching the main
        // arrangement. For example, stereo/stereo also requests a stereo output. Returns the
        // plug-in's verdict, which is kResultTrue when it accepts.
        tresult arrange (Vst::SpeakerArrangement main, Vst::SpeakerArrangement sidechain)
        {
            Vst::SpeakerArrangement inputs[] = { main, sidechain };
            return plugin->processor->setBusArrangements (inputs, 2, &main, 1);
        }

        // Follows a host's order: switch on the buses, then setupProcessing with the block limit
        // and rate, then setActive, and only then setProcessing.
        void startProcessing (double rate, int maxBlock)
        {
            // A host switches on the buses it feeds; the default-active flag is only a suggestion.
            ASSERT_EQ (plugin->component->activateBus (Vst::kAudio, Vst::kInput, 0, true), kResultTrue);
            ASSERT_EQ (plugin->component->activateBus (Vst::kAudio, Vst::kOutput, 0, true), kResultTrue);

            Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, maxBlock, rate };
            ASSERT_EQ (plugin->processor->setupProcessing (setup), kResultOk);
            ASSERT_EQ (plugin->component->setActive (true), kResultOk);
            plugin->processor->setProcessing (true);
        }

        // Reverses startProcessing: processing stops before the component is deactivated.
        void stopProcessing()
        {
            plugin->processor->setProcessing (false);
            plugin->component->setActive (false);
        }
    };

    // Checks only the first count samples. The vectors are sized for the largest block, and the
    // samples beyond count are left over from earlier calls. count must not exceed the vector
    // size.
    bool allFinite (const std::vector<float>& samples, int count)
    {
        for (int i = 0; i < count; ++i)
            if (! std::isfinite (samples[(size_t) i]))
                return false;

        return true;
    }
} // namespace

TEST_F (Vst3Conformance, ParameterIdsAreUniqueAndEveryUnitExists)
{
    FUnknownPtr<Vst::IUnitInfo> units (plugin->controller);
    ASSERT_NE (units, nullptr);

    // The root unit is seeded, so parameters and units that refer to it pass even when getUnitInfo
    // does not list it.
    std::set<Vst::UnitID> unitIds { Vst::kRootUnitId };
    for (int32 i = 0; i < units->getUnitCount(); ++i)
    {
        Vst::UnitInfo info {};
        ASSERT_EQ (units->getUnitInfo (i, info), kResultOk);
        unitIds.insert (info.id);
    }

    // The parents are checked in a second pass, because a unit may be listed before its parent.
    for (int32 i = 0; i < units->getUnitCount(); ++i)
    {
        Vst::UnitInfo info {};
        units->getUnitInfo (i, info);
        EXPECT_TRUE (info.id == Vst::kRootUnitId || unitIds.count (info.parentUnitId) == 1) << info.id;
    }

    std::set<Vst::ParamID> parameterIds;
    const auto count = plugin->controller->getParameterCount();
    EXPECT_GE (count, 196);

    for (int32 i = 0; i < count; ++i)
    {
        Vst::ParameterInfo info {};
        ASSERT_EQ (plugin->controller->getParameterInfo (i, info), kResultOk);
        // insert().second is false when the id is already in the set, that is, for a duplicate id.
        EXPECT_TRUE (parameterIds.insert (info.id).second) << "doppelte Parameter-Id " << info.id;
        EXPECT_EQ (unitIds.count (info.unitId), 1u) << "Parameter " << info.id << " in unbekannter Einheit " << info.unitId;
        EXPECT_GE (info.defaultNormalizedValue, 0.0);
        EXPECT_LE (info.defaultNormalizedValue, 1.0);
    }
}

TEST_F (Vst3Conformance, EveryProgramIsNamed)
{
    FUnknownPtr<Vst::IUnitInfo> units (plugin->controller);
    ASSERT_NE (units, nullptr);

    for (int32 list = 0; list < units->getProgramListCount(); ++list)
    {
        Vst::ProgramListInfo info {};
        ASSERT_EQ (units->getProgramListInfo (list, info), kResultOk);

        for (int32 program = 0; program < info.programCount; ++program)
        {
            Vst::String128 name {};
            ASSERT_EQ (units->getProgramName (info.id, program, name), kResultOk);
            EXPECT_NE (name[0], 0) << "Programm " << program << " ohne Namen";
        }
    }

    // Repeats the check on the instance returned by host::loadPlugin, at 48 kHz with 512-sample
    // blocks.
    juce::String error;
    auto instance = host::loadPlugin (48000.0, 512, error);
    ASSERT_NE (instance, nullptr) << error;
    for (int program = 0; program < instance->getNumPrograms(); ++program)
        EXPECT_TRUE (instance->getProgramName (program).isNotEmpty());
}

TEST_F (Vst3Conformance, EmptyAndShortStateStreamsAreRefusedCleanly)
{
    // Move away from the defaults first, so that a bad state silently applied would show.
    auto defaults = host::readComponentState (*plugin->component);
    auto xml = juce::AudioProcessor::getXmlFromBinary (defaults.getData(), (int) defaults.getSize());
    ASSERT_NE (xml, nullptr);
    // Sets max_gain to 7.5 in the state XML, so the state moves away from the defaults.
    for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
        if (param->getStringAttribute ("id") == "max_gain")
            param->setAttribute ("value", 7.5);

    juce::MemoryBlock changed;
    juce::AudioProcessor::copyXmlToBinary (*xml, changed);
    auto changedStream = owned (new MemoryStream (changed.getData(), (TSize) changed.getSize()));
    ASSERT_EQ (plugin->component->setState (changedStream), kResultOk);

    auto saved = host::readComponentState (*plugin->component);
    // Without this difference, the equality check after each bad stream could not tell a rejected
    // stream from one that reset the state to the defaults.
    ASSERT_NE (saved, defaults);

    // The streams are empty, one byte, four bytes, the first 8 bytes of the valid state, and the
    // first half of the valid state.
    const juce::MemoryBlock badStreams[] = {
        juce::MemoryBlock(),
        juce::MemoryBlock ("V", 1),
        juce::MemoryBlock ("VC2!", 4),
        juce::MemoryBlock (saved.getData(), 8),
        juce::MemoryBlock (saved.getData(), saved.getSize() / 2),
    };

    for (const auto& bad : badStreams)
    {
        auto stream = owned (new MemoryStream (const_cast<void*> (bad.getData()), (TSize) bad.getSize()));
        // The return codes are ignored. The requirement is only that the saved state afterwards is
        // unchanged.
        plugin->component->setState (stream);

        // Each call gets its own stream, so the read position left by one call cannot affect the
        // next call.
        auto controllerStream = owned (new MemoryStream (const_cast<void*> (bad.getData()), (TSize) bad.getSize()));
        plugin->controller->setComponentState (controllerStream);
        auto controllerOwnStream = owned (new MemoryStream (const_cast<void*> (bad.getData()), (TSize) bad.getSize()));
        plugin->controller->setState (controllerOwnStream);

        EXPECT_EQ (host::readComponentState (*plugin->component), saved) << bad.getSize() << " Bytes";
    }
}

TEST_F (Vst3Conformance, BusesAreDeclaredArrangedAndSwitched)
{
    EXPECT_EQ (plugin->component->getBusCount (Vst::kAudio, Vst::kInput), 2);
    EXPECT_EQ (plugin->component->getBusCount (Vst::kAudio, Vst::kOutput), 1);

    Vst::BusInfo sidechain {};
    ASSERT_EQ (plugin->component->getBusInfo (Vst::kAudio, Vst::kInput, 1, sidechain), kResultOk);
    EXPECT_EQ (sidechain.busType, Vst::kAux);
    // The sidechain must not be active by default; startProcessing switches on only the main
    // buses.
    EXPECT_EQ (sidechain.flags & Vst::BusInfo::kDefaultActive, 0u);

    EXPECT_EQ (arrange (Vst::SpeakerArr::kStereo, Vst::SpeakerArr::kStereo), kResultTrue);
    EXPECT_EQ (arrange (Vst::SpeakerArr::kMono, Vst::SpeakerArr::kMono), kResultTrue);
    // A 5.1 main input must be refused.
    EXPECT_NE (arrange (Vst::SpeakerArr::k51, Vst::SpeakerArr::kStereo), kResultTrue);
    // After the refusal, stereo must still be accepted, so a refused request must not leave the
    // plug-in stuck.
    EXPECT_EQ (arrange (Vst::SpeakerArr::kStereo, Vst::SpeakerArr::kStereo), kResultTrue);

    // Toggles the sidechain repeatedly while the component is inactive.
    for (bool active : { true, false, true, false })
        EXPECT_EQ (plugin->component->activateBus (Vst::kAudio, Vst::kInput, 1, active), kResultTrue);
}

TEST_F (Vst3Conformance, ProcessesZeroSamplesAndEveryBlockSizeUpTo8192)
{
    constexpr int maxBlock = 8192;
    ASSERT_EQ (arrange (Vst::SpeakerArr::kStereo, Vst::SpeakerArr::kStereo), kResultTrue);
    startProcessing (48000.0, maxBlock);

    host::ProcessBuffers buffers (maxBlock);
    juce::Random random (42);
    // Seed 42 makes the noise reproducible, and the samples are scaled into ±0.25.
    for (int ch = 0; ch < 2; ++ch)
        for (auto& sample : buffers.input[ch])
            sample = 0.25f * (random.nextFloat() * 2.0f - 1.0f);

    // A zero-sample call, as a host may send to flush, must still return kResultOk.
    auto& flush = buffers.prepare (0, false, 0);
    EXPECT_EQ (plugin->processor->process (flush), kResultOk);

    double outputEnergy = 0.0;

    // Runs all 8192 block sizes in sequence on one active instance.
    for (int size = 1; size <= maxBlock; ++size)
    {
        auto& data = buffers.prepare (size, false, 0);
        ASSERT_EQ (plugin->processor->process (data), kResultOk) << size;
        ASSERT_TRUE (allFinite (buffers.output[0], size) && allFinite (buffers.output[1], size)) << size;
        // Sums the square of the last left-channel sample of each block. At unity gain, uniform
        // noise in ±0.25 has a mean square of about 0.0208, which over 8192 blocks gives about
        // 170, far above the threshold of 1.0.
        outputEnergy += (double) buffers.output[0][(size_t) size - 1] * buffers.output[0][(size_t) size - 1];
    }

    EXPECT_GT (outputEnergy, 1.0) << "the audio must actually pass";

    stopProcessing();
}

TEST_F (Vst3Conformance, SilentInputAndAnActiveSidechainProcessCleanly)
{
    ASSERT_EQ (arrange (Vst::SpeakerArr::kStereo, Vst::SpeakerArr::kStereo), kResultTrue);
    ASSERT_EQ (plugin->component->activateBus (Vst::kAudio, Vst::kInput, 1, true), kResultTrue);
    startProcessing (44100.0, 1024);

    host::ProcessBuffers buffers (1024);

    for (int block = 0; block < 50; ++block)
    {
        // Silence flags 0x3 set bits 0 and 1, marking both main input channels as silent. The
        // input vectors are still all zeros from construction.
        auto& data = buffers.prepare (1024, true, 0x3);
        ASSERT_EQ (plugin->processor->process (data), kResultOk);

        for (int ch = 0; ch < 2; ++ch)
            for (auto sample : buffers.output[ch])
                ASSERT_EQ (sample, 0.0f) << "Stille am Eingang muss still bleiben";
    }

    stopProcessing();
    // Switching the sidechain off happens after stopProcessing, while the component is inactive.
    EXPECT_EQ (plugin->component->activateBus (Vst::kAudio, Vst::kInput, 1, false), kResultTrue);

    // Processing again after the sidechain was switched off.
    startProcessing (44100.0, 1024);
    // With sidechainActive false, prepare gives the sidechain bus zero channels and null buffers.
    auto& data = buffers.prepare (1024, false, 0);
    EXPECT_EQ (plugin->processor->process (data), kResultOk);
    stopProcessing();
}

namespace
{
    // One parameter's automation points within a block, as a host hands them over.
    struct ParameterQueue : Vst::IParamValueQueue
    {
        // The id names the parameter that this queue's points belong to.
        Vst::ParamID id = 0;
        std::vector<std::pair<int32, Vst::ParamValue>> points;

        // Refuses every interface. addRef and release do nothing, because the test's stack owns
        // these objects and the plug-in must not free them.
        tresult PLUGIN_API queryInterface (const TUID, void** obj) override { *obj = nullptr; return kNoInterface; }
        uint32 PLUGIN_API addRef() override { return 1; }
        uint32 PLUGIN_API release() override { return 1; }
        Vst::ParamID PLUGIN_API getParameterId() override { return id; }
        int32 PLUGIN_API getPointCount() override { return (int32) points.size(); }

        tresult PLUGIN_API getPoint (int32 index, int32& offset, Vst::ParamValue& value) override
        {
            // Refuses an index outside the stored points instead of reading past the vector.
            if (index < 0 || index >= getPointCount())
                return kResultFalse;
            offset = points[(size_t) index].first;
            value = points[(size_t) index].second;
            return kResultOk;
        }

        tresult PLUGIN_API addPoint (int32 offset, Vst::ParamValue value, int32& index) override
        {
            // The new point's index is the count before the append, so the first point gets index
            // 0.
            index = getPointCount();
            points.emplace_back (offset, value);
            return kResultOk;
        }
    };

    struct ParameterChanges : Vst::IParameterChanges
    {
        std::vector<ParameterQueue> queues;

        tresult PLUGIN_API queryInterface (const TUID, void** obj) override { *obj = nullptr; return kNoInterface; }
        uint32 PLUGIN_API addRef() override { return 1; }
        uint32 PLUGIN_API release() override { return 1; }
        int32 PLUGIN_API getParameterCount() override { return (int32) queues.size(); }
        Vst::IParamValueQueue* PLUGIN_API getParameterData (int32 index) override { return &queues[(size_t) index]; }
        // Returns no queue, so the plug-in cannot add changes to this input list.
        Vst::IParamValueQueue* PLUGIN_API addParameterData (const Vst::ParamID&, int32&) override { return nullptr; }
    };

    // Does a linear search over the controller's parameters, comparing each UTF-16 title with the
    // given string.
    Vst::ParamID findParameterId (Vst::IEditController& controller, const juce::String& title)
    {
        for (int32 i = 0; i < controller.getParameterCount(); ++i)
        {
            Vst::ParameterInfo info {};
            controller.getParameterInfo (i, info);
            if (juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (info.title))) == title)
                return info.id;
        }

        // Records a non-fatal failure and returns 0, so the calling test goes on with an id that
        // matches no parameter.
        ADD_FAILURE() << "kein Parameter " << title;
        return 0;
    }
} // namespace

TEST_F (Vst3Conformance, AutomationInsideABlockReachesTheAudioAtTheNextChunk)
{
    // Runs six blocks of 4096 samples (b = 0 to 5). Only the last block carries a point, at offset
    // 3000.
    constexpr int block = 4096, automatedBlock = 5, pointOffset = 3000;
    const auto outputGain = findParameterId (*plugin->controller, "Ausgang");

    ASSERT_EQ (arrange (Vst::SpeakerArr::kStereo, Vst::SpeakerArr::kStereo), kResultTrue);
    startProcessing (48000.0, block);
    host::ProcessBuffers buffers (block);
    for (int ch = 0; ch < 2; ++ch)
        std::fill (buffers.input[ch].begin(), buffers.input[ch].end(), 0.25f);

    std::vector<float> output;
    ParameterChanges changes;
    changes.queues.resize (1);
    changes.queues[0].id = outputGain;
    // Maps onto the range as −24 + 0.25 × 48 = −12.
    changes.queues[0].points = { { pointOffset, 12.0 / 48.0 } }; // −12 dB on the −24 … +24 dB range

    for (int b = 0; b <= automatedBlock; ++b)
    {
        auto& data = buffers.prepare (block, false, 0);
        // Only the last block carries the change; the earlier blocks pass null parameter changes.
        if (b == automatedBlock)
            data.inputParameterChanges = &changes;

        ASSERT_EQ (plugin->processor->process (data), kResultOk);
        // Collects the left channel only.
        output.insert (output.end(), buffers.output[0].begin(), buffers.output[0].end());
    }

    stopProcessing();

    // Steady at the unchanged level up to the automated block; the change is heard from the first
    // chunk the processor starts after receiving it, not only at the next host block.
    const auto blockStart = (size_t) (automatedBlock * block);
    // This is the last sample before the change. It must equal the 0.25 input, that is, unity gain
    // at the default setting.
    const float steady = output[blockStart - 1];
    EXPECT_NEAR (steady, 0.25f, 1e-6f);

    size_t firstChange = output.size();
    for (size_t i = blockStart; i < output.size(); ++i)
        if (std::abs (output[i] - steady) > 1e-6f)
        {
            firstChange = i;
            break;
        }

    // The change must appear by sample 20991, the first 512 samples of the block, well before the
    // point's own offset at sample 23480.
    EXPECT_LT (firstChange, blockStart + 512);
    // The final level is about 0.25 × 0.251 ≈ 0.0628.
    EXPECT_NEAR (output.back(), 0.25f * std::pow (10.0f, -12.0f / 20.0f), 1e-4f);
}
