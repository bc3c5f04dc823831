#include "bridge/plugin/BridgeProgramLocation.h"

namespace bridge
{
    namespace
    {
        /** The system's folder for installed programs: Program Files on Windows; /opt on Linux,
            where add-on software of a vendor is installed. */
        juce::File programFilesFolder()
        {
           #if JUCE_LINUX || JUCE_BSD
            return juce::File ("/opt");
           #else
            return juce::File::getSpecialLocation (juce::File::globalApplicationsDirectory);
           #endif
        }

        juce::String programFileName()
        {
           #if JUCE_WINDOWS
            return "glanzwerk-bridge.exe";
           #else
            return "glanzwerk-bridge";
           #endif
        }

        juce::Array<juce::File> candidateLocations()
        {
            const auto base = programFilesFolder();

            if (base.getFullPathName().isEmpty())
                return { juce::File() };

            return { base.getChildFile ("Brannvik Audio").getChildFile ("Glanzwerk").getChildFile (programFileName()) };
        }
    } // namespace

    juce::File bridgeProgramFile()
    {
        const auto candidates = candidateLocations();

        for (const auto& candidate : candidates)
            if (candidate.getFullPathName().isNotEmpty() && candidate.existsAsFile())
                return candidate;

        return candidates.getFirst();
    }
} // namespace bridge
