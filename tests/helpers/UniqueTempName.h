#pragma once

#include <juce_core/juce_core.h>

#include <unistd.h>

// Test processes run side by side: two of them asking for the same "nonexistent" name at once
// would both get it and then delete each other's files. The process id and a random part keep
// each process's folders apart.
inline juce::String uniqueTempName (const juce::String& prefix)
{
    return prefix + "-" + juce::String ((int) ::getpid()) + "-" + juce::String::toHexString (juce::Random().nextInt64());
}
