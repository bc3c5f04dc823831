#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <string>

// Reading one request line of the bridge protocol and writing its reply, as plain functions on
// text (juce_core only): {"token", "methode", "parameter", "client"} in, {"ok", "ergebnis" or
// "fehler"} out. The socket side lives in SocketLines; this part can be fuzzed on its own.
namespace bridge
{
    /** Deepest nesting of objects and arrays a request may have. Requests need a handful of
        levels; JSON's parser recurses once per level, so the limit keeps the stack safe. */
    constexpr int maxJsonNesting = 64;

    /** Most digits before the decimal point of a number: JSON's parser gathers them in a 64-bit
        integer, which more digits would overflow. */
    constexpr int maxIntegerDigits = 18;

    /** Most digits of an exponent (1e9999 is already infinite; more digits would overflow). */
    constexpr int maxExponentDigits = 4;

    enum class JsonShape
    {
        valid,
        malformed,       ///< not a JSON object or array, or trailing text after it
        nestedTooDeeply, ///< more than maxJsonNesting levels
        numberTooLong    ///< a number beyond maxIntegerDigits or maxExponentDigits
    };

    /** Checks without recursion that the UTF-8 text is one JSON object or array (surrounded by
        white space only) that JSON's parser can read safely. Accepts what the JSON writer
        produces, including its "\a" escape and single-quoted strings. */
    JsonShape checkJsonShape (const char* utf8, std::size_t numBytes);

    /** Compares an offered token with the instance's token in a time that does not depend on
        where they differ. An empty expected token never matches. */
    bool tokensMatch (const juce::String& offered, const juce::String& expected);

    /** True when a number anywhere inside the value is infinite or not a number. */
    bool containsNonFiniteNumber (const juce::var& value);

    /** A request that passed every check of the bridge thread. */
    struct Request
    {
        juce::String method;    ///< "methode", empty when missing
        juce::var parameter;    ///< "parameter", void when missing
        juce::String client;    ///< "client", "KI" when missing, at most 40 characters
    };

    /** Outcome of reading one request line: a request, or the message to refuse it with. */
    struct RequestCheck
    {
        bool accepted = false;
        juce::String error;
        Request request;
    };

    /** Checks and reads the bytes of one request line (before its newline): UTF-8, trimmed,
        JSON shape, token, numbers. Allocates. */
    RequestCheck interpretRequestLine (const std::string& lineBytes, const juce::String& expectedToken);

    /** {"ok": true, "ergebnis": result} on one line. */
    juce::String makeSuccessReply (const juce::var& result);

    /** {"ok": false, "fehler": message} on one line. */
    juce::String makeFailureReply (const juce::String& message);
} // namespace bridge
