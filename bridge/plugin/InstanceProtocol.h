#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <string>

// Reading one request line of the bridge protocol and writing its reply, as plain functions on
// text (juce_core only): {"token", "methode", "parameter", "client"} in, {"ok", "ergebnis" or
// "fehler"} out. The socket side lives in SocketLines; this part can be fuzzed on its own.
namespace bridge
{
    /** Longest reason ("begruendung") a request carries, in characters: the instance keeps no more,
        and the bridge program cuts it before sending, so that it never outgrows a line. */
    constexpr int maxReasonLength = 600;

    /** Compares an offered token with the instance's token in a time that does not depend on
        where they differ. An empty expected token never matches. */
    bool tokensMatch (const juce::String& offered, const juce::String& expected);

    /** What the first bytes of a request line that has not ended yet say about its token. */
    enum class TokenInPrefix
    {
        matches,   ///< the outermost object's "token" is there and right
        refused,   ///< it is there and wrong, or the bytes cannot start a request that has it
        notYet     ///< it has not come yet
    };

    /** Looks for the token in the first bytes of a request line, on a pass that builds nothing,
        so that a connection need not be read to its end before it is known to have no right to
        be served. */
    TokenInPrefix checkTokenInPrefix (const std::string& prefixBytes, const juce::String& expectedToken);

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

    /** Marks the reply of an instance that had no room for the connection yet; the request was
        not carried out, and the client may send it again. */
    constexpr const char* busyKey = "belegt";

    /** {"ok": false, "fehler": "Instanz ausgelastet …", "belegt": true} on one line. */
    juce::String makeBusyReply();
} // namespace bridge
