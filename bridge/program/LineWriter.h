#pragma once

#include <juce_core/juce_core.h>

#include <mutex>
#include <ostream>

namespace bridge
{
    /** Writes reply lines from several threads to one stream: each line goes out whole, with its
        "\n", and is flushed before the next one starts. */
    class LineWriter
    {
    public:
        explicit LineWriter (std::ostream& stream) : out (stream) {}

        void write (const juce::String& line)
        {
            const auto bytes = line.toStdString() + '\n';
            const std::lock_guard<std::mutex> lock (mutex);
            out.write (bytes.data(), (std::streamsize) bytes.size());
            out.flush();
        }

    private:
        std::ostream& out;
        std::mutex mutex;
    };
} // namespace bridge
