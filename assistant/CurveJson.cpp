#include "assistant/CurveJson.h"

namespace targets
{
    namespace
    {
        // Stand-in with the bounded reader's interface until that reader is shared with the bridge:
        // the text is scanned for its nesting depth and members per object first, and only handed
        // to juce::JSON when both stay within the limits.
        struct JsonLimits
        {
            int maxDepth = 64;
            int maxMembersPerObject = 10000;
            int maxValues = 1000000;
            size_t maxBytes = 4u << 20;
        };

        struct JsonReadResult
        {
            juce::var value;
            juce::String error;
            bool ok() const { return error.isEmpty(); }
        };

        JsonReadResult readBoundedJson (const juce::String& text, const JsonLimits& limits = {})
        {
            if (text.getNumBytesAsUTF8() > limits.maxBytes)
                return { {}, "JSON-Text ist zu groß." };

            struct Level { bool isObject; int members; };
            juce::Array<Level> levels;
            bool inString = false, escaped = false;
            int values = 0;

            for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
            {
                const auto c = *p;

                if (inString)
                {
                    if (escaped)
                        escaped = false;
                    else if (c == '\\')
                        escaped = true;
                    else if (c == '"')
                        inString = false;

                    continue;
                }

                if (c == '"')
                {
                    inString = true;
                }
                else if (c == '{' || c == '[')
                {
                    if (levels.size() >= limits.maxDepth)
                        return { {}, "JSON ist zu tief verschachtelt." };

                    levels.add ({ c == '{', 1 });
                }
                else if (c == '}' || c == ']')
                {
                    if (! levels.isEmpty())
                        levels.removeLast();
                }
                else if (c == ',' && ! levels.isEmpty())
                {
                    auto& level = levels.getReference (levels.size() - 1);

                    if (level.isObject && ++level.members > limits.maxMembersPerObject)
                        return { {}, "JSON-Objekt hat zu viele Einträge." };

                    if (++values > limits.maxValues)
                        return { {}, "JSON enthält zu viele Werte." };
                }
            }

            JsonReadResult result;
            const auto parsed = juce::JSON::parse (text, result.value);

            if (parsed.failed())
                result.error = "Ungültiges JSON: " + parsed.getErrorMessage();

            return result;
        }
    } // namespace

    juce::var parseCurveJson (const juce::String& text)
    {
        auto result = readBoundedJson (text);
        return result.ok() ? result.value : juce::var();
    }

    juce::var readCurveJsonFile (const juce::File& file)
    {
        if (! file.existsAsFile() || file.getSize() > maxCurveFileBytes)
            return {};

        juce::FileInputStream stream (file);

        if (! stream.openedOk())
            return {};

        // Never more than one byte beyond the limit, even when the file grows while it is read.
        juce::MemoryBlock data;
        stream.readIntoMemoryBlock (data, (ssize_t) maxCurveFileBytes + 1);

        if ((juce::int64) data.getSize() > maxCurveFileBytes)
            return {};

        return parseCurveJson (data.toString());
    }
} // namespace targets
