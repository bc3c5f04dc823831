#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <string>

// The one reader for JSON that comes from outside the program: request lines of the AI bridge,
// the bridge program's standard input, curve files and the curve text in the plug-in state.
// It never recurses, checks its limits while it reads (so a hostile text costs at most one pass
// over its bytes before it is refused) and refuses what juce::var cannot hold faithfully:
// numbers that are not finite and empty member names. A NUL character ("\u0000") is valid JSON but
// cannot live in a juce::String: it is read as U+FFFD, so no text shown later is cut short by it.
// Half of a UTF-16 pair written as an escape ("\ud83d" without its partner, or "\udc00" alone),
// as a client sends when it cuts a text in the middle of an emoji, is read as U+FFFD as well.
namespace bridge
{
    struct JsonLimits
    {
        int maxDepth = 64;                 ///< open objects and arrays at once
        int maxMembersPerObject = 10000;   ///< members of one object, repeated names counted
        int maxValues = 1000000;           ///< every value of the text, containers included
        size_t maxBytes = 4u << 20;        ///< length of the whole text
    };

    struct JsonReadResult
    {
        juce::var value;
        juce::String error;       ///< German; empty when ok
        bool limitBroken = false; ///< the text is JSON as far as it was read, but broke a limit or held a non-finite number
        size_t errorOffset = 0;   ///< byte where reading stopped

        bool ok() const { return error.isEmpty(); }
    };

    /** Reads one JSON value (RFC 8259: objects, arrays and scalars; white space around it) from
        UTF-8 bytes. Objects become DynamicObjects with their members in text order (a repeated
        name keeps its first place and takes the last value); integers of up to 31 bits become
        int, larger ones int64, others double. On failure the value is void. */
    JsonReadResult readBoundedJson (const char* utf8, size_t size, const JsonLimits& limits = {});
    JsonReadResult readBoundedJson (const juce::String& text, const JsonLimits& limits = {});

    /** The outcome of checking a text without building its value. */
    struct JsonScanResult
    {
        juce::String error;        ///< as readBoundedJson would report it; empty when ok
        size_t errorOffset = 0;    ///< byte where reading stopped
        bool memberFound = false;  ///< the asked member of the outermost object had a string value
        std::string memberText;    ///< that value (the last one, before any error), as UTF-8

        bool ok() const { return error.isEmpty(); }
    };

    /** Checks the text exactly as readBoundedJson does, but builds nothing and allocates little,
        and notes the string value of one member of the outermost object, so that a caller can
        decide on that member (an access token) before paying for the whole value. */
    JsonScanResult scanBoundedJson (const char* utf8, size_t size, const char* outerMemberName,
                                    const JsonLimits& limits = {});

    /** Where the value of a member of the outermost object lies in the text, found on one pass over
        the bytes that counts brackets and skips strings but builds and limits nothing, so that it
        also works on a text that broke the reader's limits. */
    struct JsonMemberLocation
    {
        bool found = false;  ///< the text is an object with that member (its last one, when repeated)
        size_t begin = 0;    ///< first byte of the member's value
        size_t end = 0;      ///< one past its last byte; the value is cut short at the end of the text
    };

    JsonMemberLocation locateOuterMember (const char* utf8, size_t size, const char* memberName);
} // namespace bridge
