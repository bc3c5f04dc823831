// libFuzzer target for a saved state as a host hands it back: through the VST3 component's
// setState, so that JUCE's VST3 wrapper (its private-data trailer at the end of the block) is read
// before the plug-in's own reader. The wrapper is compiled into this program from the same patched
// copy as the plug-in. Each input is tried as a whole state and, so that the fuzzer reaches the
// trailer at once, as the last bytes of a real saved state (a damaged project file) and as the
// length by which that state is cut short.

#include <juce_audio_processors/juce_audio_processors.h>

#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory();

using namespace Steinberg;

namespace
{
    struct Component
    {
        Component()
        {
            auto factory = owned (GetPluginFactory());

            for (int32 i = 0; i < factory->countClasses() && component == nullptr; ++i)
            {
                PClassInfo info;
                factory->getClassInfo (i, &info);

                if (std::strcmp (info.category, kVstAudioEffectClass) == 0)
                    factory->createInstance (info.cid, Vst::IComponent::iid, (void**) &component);
            }

            if (component == nullptr || component->initialize (nullptr) != kResultOk)
                std::abort();

            auto stream = owned (new MemoryStream());
            component->getState (stream);
            saved.assign (stream->getData(), stream->getData() + stream->getSize());
        }

        void setState (const uint8_t* data, size_t size)
        {
            auto stream = owned (new MemoryStream (const_cast<uint8_t*> (data), (TSize) size));
            component->setState (stream);
        }

        Vst::IComponent* component = nullptr; // kept for the whole run
        std::vector<uint8_t> saved;
    };
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static Component plugin;

    plugin.setState (data, size);

    auto damaged = plugin.saved;
    const auto tail = std::min (size, damaged.size());
    if (tail > 0)
        std::memcpy (damaged.data() + damaged.size() - tail, data + size - tail, tail);
    plugin.setState (damaged.data(), damaged.size());
    plugin.setState (plugin.saved.data(), plugin.saved.size() - std::min (size, plugin.saved.size()));
    return 0;
}
