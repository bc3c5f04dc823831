/*
 * Loads the plug-in binary with dlopen, runs its ModuleEntry and takes its factory. Vst3Plugin
 * then creates the first audio-effect class's component, queries the processor interface from it,
 * creates the controller that the component names, connects the two through their connection
 * points and gives the controller the component's state. Each failure stores a message in error
 * and returns early, leaving the later pointers null. Teardown runs in reverse: disconnect,
 * terminate the controller, then the component. The module releases the factory and calls
 * ModuleExit but does not unmap the library.
 */
#include "host/Vst3Module.h"

#include <dlfcn.h>

using namespace Steinberg;

namespace host
{
Vst3Module::Vst3Module (const juce::File& binary)
{
    // RTLD_NOW resolves every symbol at load time, so an unresolved symbol fails here rather than
    // at a later call. RTLD_LOCAL keeps the module's symbols out of the global namespace.
    handle = dlopen (binary.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);

    if (handle == nullptr)
    {
        error = dlerror();
        return;
    }

    using ModuleEntryFunction = bool (*) (void*);
    using FactoryFunction = IPluginFactory* (*)();

    auto moduleEntry = reinterpret_cast<ModuleEntryFunction> (dlsym (handle, "ModuleEntry"));
    auto getFactory = reinterpret_cast<FactoryFunction> (dlsym (handle, "GetPluginFactory"));

    // ModuleEntry must succeed before the factory is requested. If it is missing or fails, factory
    // stays null.
    if (moduleEntry == nullptr || getFactory == nullptr || ! moduleEntry (handle))
    {
        error = "ModuleEntry oder GetPluginFactory fehlt";
        return;
    }

    factory = getFactory();
}

Vst3Module::~Vst3Module()
{
    if (factory != nullptr)
        factory->release();

    // ModuleExit is called only if the library was opened, and only when it exports that symbol.
    if (handle != nullptr)
        if (auto moduleExit = reinterpret_cast<bool (*)()> (dlsym (handle, "ModuleExit")))
            moduleExit();

    // The module stays mapped: the JUCE host of the same test process may still hold it.
}

Vst3Plugin::Vst3Plugin (Vst3Module& module)
{
    if (module.factory == nullptr)
    {
        error = "keine Fabrik";
        return;
    }

    hostApplication = owned (new Vst::HostApplication());

    // Takes the first class in the audio-effect category. A failed createInstance ends the search,
    // leaving component null.
    for (int32 i = 0; i < module.factory->countClasses(); ++i)
    {
        PClassInfo info;
        module.factory->getClassInfo (i, &info);

        if (std::strcmp (info.category, kVstAudioEffectClass) != 0)
            continue;

        Vst::IComponent* rawComponent = nullptr;
        if (module.factory->createInstance (info.cid, Vst::IComponent::iid, (void**) &rawComponent) != kResultOk)
            break;

        component = owned (rawComponent);
        break;
    }

    if (component == nullptr || component->initialize (hostApplication) != kResultOk)
    {
        error = "Komponente nicht erzeugt";
        return;
    }

    // The processor comes from querying the component, so it is null if the component does not
    // implement IAudioProcessor.
    processor = FUnknownPtr<Vst::IAudioProcessor> (component);

    TUID controllerId;
    Vst::IEditController* rawController = nullptr;

    if (component->getControllerClassId (controllerId) != kResultOk
        || module.factory->createInstance (controllerId, Vst::IEditController::iid, (void**) &rawController) != kResultOk)
    {
        error = "Controller nicht erzeugt";
        return;
    }

    controller = owned (rawController);
    // The result of initialize is not checked.
    controller->initialize (hostApplication);

    componentConnection = FUnknownPtr<Vst::IConnectionPoint> (component);
    controllerConnection = FUnknownPtr<Vst::IConnectionPoint> (controller);

    // The connection is made in both directions, so messages can flow each way.
    if (componentConnection != nullptr && controllerConnection != nullptr)
    {
        componentConnection->connect (controllerConnection);
        controllerConnection->connect (componentConnection);
    }

    // A host hands the component's state to the controller after creating both.
    auto state = readComponentState (*component);
    auto stream = owned (new MemoryStream (state.getData(), (TSize) state.getSize()));
    controller->setComponentState (stream);
}

Vst3Plugin::~Vst3Plugin()
{
    if (componentConnection != nullptr && controllerConnection != nullptr)
    {
        componentConnection->disconnect (controllerConnection);
        controllerConnection->disconnect (componentConnection);
    }

    componentConnection = nullptr;
    controllerConnection = nullptr;

    // The controller is terminated before the component, the reverse of their creation order.
    if (controller != nullptr)
        controller->terminate();

    if (component != nullptr)
        component->terminate();

    processor = nullptr;
    controller = nullptr;
    component = nullptr;
}

juce::MemoryBlock readComponentState (Vst::IComponent& component)
{
    auto stream = owned (new MemoryStream());
    component.getState (stream);

    return { stream->getData(), (size_t) stream->getSize() };
}
} // namespace host
