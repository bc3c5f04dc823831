#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <string>

// Framing of the bridge's line protocol: one UTF-8 JSON text per line, ended by "\n".
// Plain code on bytes (juce_core only), so it can be tested and fuzzed without sockets.
namespace bridge
{
    /** Longest request or reply line before its newline, in bytes (4 MiB). */
    constexpr std::size_t maxLineBytes = 4194304;

    /** Collects received bytes until the first newline. Bytes after it are ignored. */
    class LineAccumulator
    {
    public:
        enum class State { needMore, complete, tooLong };

        /** Adds a chunk as it came off the socket (allocates as the line grows). Once complete or
            too long, further chunks change nothing. */
        State append (const char* data, std::size_t size);

        State getState() const noexcept { return state; }

        /** The bytes before the newline (valid once complete). */
        const std::string& getLine() const noexcept { return line; }

        /** Bytes held so far. */
        std::size_t size() const noexcept { return line.size(); }

        /** Drops the bytes held and gives their memory back, once they are no longer needed. */
        void discard() { std::string().swap (line); }

    private:
        std::string line;
        State state = State::needMore;
    };

    /** The wire form of one line: the text with every "\n" turned into a blank, then "\n", as UTF-8. */
    std::string formatLine (const juce::String& text);
} // namespace bridge
