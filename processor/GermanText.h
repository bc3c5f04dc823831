#pragma once

#include <juce_core/juce_core.h>

/** Our German texts are written in UTF-8 in the sources, while juce::String reads a bare char
    pointer as ASCII: every such text passes through here. A null pointer gives an empty text. */
inline juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}
