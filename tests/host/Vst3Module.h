#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

// The SDK's host classes need the SDK's object macros, which JUCE's header undefines: first.
#include <pluginterfaces/vst/ivstpluginterfacesupport.h>
#include <public.sdk/source/vst/hosting/hostclasses.h>

#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

// The plug-in module opened at the VST3 interface level, as a host's conformance checker does:
// the factory, a component and its edit controller, connected to each other.
namespace host
{
    struct Vst3Module
    {
        explicit Vst3Module (const juce::File& binary);
        ~Vst3Module();

        void* handle = nullptr;
        Steinberg::IPluginFactory* factory = nullptr;
        juce::String error;
    };

    struct Vst3Plugin
    {
        explicit Vst3Plugin (Vst3Module& module);
        ~Vst3Plugin();

        Steinberg::IPtr<Steinberg::Vst::HostApplication> hostApplication;
        Steinberg::IPtr<Steinberg::Vst::IComponent> component;
        Steinberg::IPtr<Steinberg::Vst::IAudioProcessor> processor;
        Steinberg::IPtr<Steinberg::Vst::IEditController> controller;
        Steinberg::IPtr<Steinberg::Vst::IConnectionPoint> componentConnection, controllerConnection;
        juce::String error;
    };

    /** The component's state as the host would save it. */
    juce::MemoryBlock readComponentState (Steinberg::Vst::IComponent& component);

    // Host-side buffers for the main input, the sidechain and the main output.
    struct ProcessBuffers
    {
        explicit ProcessBuffers (int maxSamples)
        {
            for (auto* channels : { &input, &sidechain, &output })
                for (auto& channel : *channels)
                    channel.assign ((size_t) maxSamples, 0.0f);
        }

        Steinberg::Vst::ProcessData& prepare (int numSamples, bool sidechainActive, Steinberg::uint64 inputSilence)
        {
            for (int ch = 0; ch < 2; ++ch)
            {
                inputPointers[ch] = input[ch].data();
                sidechainPointers[ch] = sidechain[ch].data();
                outputPointers[ch] = output[ch].data();
            }

            buses[0] = {};
            buses[0].numChannels = 2;
            buses[0].silenceFlags = inputSilence;
            buses[0].channelBuffers32 = inputPointers;
            buses[1] = {};
            buses[1].numChannels = sidechainActive ? 2 : 0;
            buses[1].channelBuffers32 = sidechainActive ? sidechainPointers : nullptr;
            outputBus = {};
            outputBus.numChannels = 2;
            outputBus.channelBuffers32 = outputPointers;

            data = {};
            data.processMode = Steinberg::Vst::kRealtime;
            data.symbolicSampleSize = Steinberg::Vst::kSample32;
            data.numSamples = numSamples;
            data.numInputs = 2;
            data.numOutputs = 1;
            data.inputs = buses;
            data.outputs = &outputBus;
            return data;
        }

        std::vector<float> input[2], sidechain[2], output[2];
        float* inputPointers[2] {};
        float* sidechainPointers[2] {};
        float* outputPointers[2] {};
        Steinberg::Vst::AudioBusBuffers buses[2] {};
        Steinberg::Vst::AudioBusBuffers outputBus {};
        Steinberg::Vst::ProcessData data {};
    };
} // namespace host
