#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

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
} // namespace host
