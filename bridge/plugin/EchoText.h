#pragma once

#include <juce_core/juce_core.h>

// How a value from a request is repeated in a reply, a log line or a proposal: text as it is,
// anything else as its JSON text, both shortened. Never through juce::var::toString, which writes
// an object or array as "Object 0x…" and so would hand a heap address to the client.
namespace bridge
{
    /** Longest echo in characters, before the ellipsis that marks a shortened one. */
    constexpr int maxEchoLength = 120;

    /** `whenMissing` for a void value; a string as it is; every other value as one-line JSON text. */
    juce::String valueText (const juce::var& value, const juce::String& whenMissing = {});

    /** valueText cut to `maxLength` characters plus "…" when longer. */
    juce::String echoText (const juce::var& value, const juce::String& whenMissing = {}, int maxLength = maxEchoLength);

    /** The text cut to `maxLength` characters plus "…" when longer. */
    juce::String shortenText (const juce::String& text, int maxLength = maxEchoLength);
} // namespace bridge
