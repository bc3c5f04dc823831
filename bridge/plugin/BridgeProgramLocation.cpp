#include "bridge/plugin/BridgeProgramLocation.h"

namespace bridge
{
    namespace
    {
        juce::Array<juce::File> candidateLocations()
        {
           #if JUCE_WINDOWS
            // Program Files, where the installer puts the program; an empty path when the system
            // cannot name that folder.
            const auto base = juce::File::getSpecialLocation (juce::File::globalApplicationsDirectory);

            if (base.getFullPathName().isEmpty())
                return { juce::File() };

            return { base.getChildFile ("Brannvik Audio").getChildFile ("Glanzwerk").getChildFile ("glanzwerk-bridge.exe") };
           #else
            // The folders of a user install (the default) and of a system install with the prefix
            // /usr/local or /usr, in the order a user's own copy wins.
            const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

            return { home.getChildFile (".local/bin/glanzwerk-bridge"),
                     juce::File ("/usr/local/bin/glanzwerk-bridge"),
                     juce::File ("/usr/bin/glanzwerk-bridge") };
           #endif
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
