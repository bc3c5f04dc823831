/*
 * Collects one request line from socket chunks and turns reply text into a wire line. append stops
 * at the first newline and stays in its final state once the line is complete or too long.
 */
#include "bridge/plugin/LineFraming.h"

#include <cstring>

namespace bridge
{
    LineAccumulator::State LineAccumulator::append (const char* data, std::size_t size)
    {
        if (state != State::needMore || size == 0)
            return state;

        const auto* newline = static_cast<const char*> (std::memchr (data, '\n', size));
        const auto taken = newline != nullptr ? (std::size_t) (newline - data) : size;

        // Only the bytes before the newline count, so a line of exactly maxLineBytes passes; a
        // longer one is dropped at once.
        if (line.size() + taken > maxLineBytes)
        {
            state = State::tooLong;
            line = std::string();
            return state;
        }

        line.append (data, taken);

        if (newline != nullptr)
            state = State::complete;

        return state;
    }

    std::string formatLine (const juce::String& text)
    {
        std::string wire (text.replaceCharacter ('\n', ' ').toStdString());
        wire.push_back ('\n');
        return wire;
    }
} // namespace bridge
