#pragma once

#include "bridge/program/McpServer.h"

#include <cstddef>
#include <iosfwd>
#include <string>

// The bridge program as a whole, apart from the process set-up in main: its command line, the
// listing for a person at a terminal and the MCP server loop over standard input and output.
namespace bridge
{
    /** Longest input line the server reads (4 MiB, as the instances' request lines); a longer
        one is answered with -32700 without being held in memory. */
    constexpr std::size_t maxInputLineBytes = 4u << 20;

    /** German text in the plain ASCII of the program's own texts (ae, oe, ue, ss). */
    juce::String asciiGerman (const juce::String& text);

    /** The reply line (without its "\n") to one input line of bytes, or an empty string when
        nothing is to be written: a blank line, a notification or a batch of notifications.
        A line that is not JSON gets the -32700 reply with the reader's message and "id" null;
        JSON that breaks the bounded reader's limits gets -32600 (-32602 when the fault lies in
        "params") with the reason and the message's own "id". */
    juce::String replyToLine (McpServer& server, const std::string& line);

    /** Answers every line of `in` on `out`, one reply line each, flushed at once, until `in` ends.
        Tool calls run side by side on threads of their own (CallThreads) and write their replies
        when they are done, in any order; everything else is answered at once, and reading never
        waits for a call. A "notifications/cancelled" frees the named call's place and drops its
        reply. At the end of input it returns once the calls under way have ended. */
    void serveLines (McpServer& server, std::istream& in, std::ostream& out);

    /** The "--instanzen" listing of the announcements in `folder`: all are asked for "info" at once,
        within `timeoutMs` and reported as reachable or not; no file is deleted. */
    juce::String describeAnnouncements (const juce::File& folder, int timeoutMs = McpServer::infoTimeoutMs);

    /** Runs the program for its first command-line argument ("" when there is none) and returns
        the exit code: 0, or 2 for an argument it does not know (its usage then goes to `err`;
        asked for with "--help" or "-h", to `out`). */
    int runProgram (const juce::String& firstArgument, std::istream& in, std::ostream& out, std::ostream& err);
} // namespace bridge
