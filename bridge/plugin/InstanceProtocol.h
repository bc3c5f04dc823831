#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <string>

// Reading one request line of the bridge protocol and writing its reply, as plain functions on
// text (juce_core only): {"token", "methode", "parameter", "client"} in, {"ok", "ergebnis" or
// "fehler"} out. The socket side lives in SocketLines; this part can be fuzzed on its own.
namespace bridge
{
    /** Compares an offered token with the instance's token in a time that does not depend on
        where they differ. An empty expected token never matches. */
    bool tokensMatch (const juce::String& offered, const juce::String& expected);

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

    /** Checks and reads the bytes of one request line (before its newline), trimmed: the token
        first, on a pass that builds nothing, then the whole request through the bounded JSON
        reader. Without the right token the answer is always "access denied"; with it, a broken
        request is refused with what is wrong. Allocates. */
    RequestCheck interpretRequestLine (const std::string& lineBytes, const juce::String& expectedToken);

    /** {"ok": true, "ergebnis": result} on one line. */
    juce::String makeSuccessReply (const juce::var& result);

    /** {"ok": false, "fehler": message} on one line. */
    juce::String makeFailureReply (const juce::String& message);
} // namespace bridge
