#include "bridge/plugin/StrictJson.h"

namespace bridge
{
    juce::String toJson (const juce::var& value, bool allOnOneLine)
    {
        const auto text = juce::JSON::toString (value, allOnOneLine, 15);

        if (! text.contains ("\\a"))
            return text;

        // Every backslash JUCE writes starts an escape sequence, so walking the text pair by pair
        // finds exactly the "\a" escapes and leaves an escaped backslash followed by 'a' alone.
        juce::String fixed;
        fixed.preallocateBytes (text.getNumBytesAsUTF8() + 16);

        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            const auto c = p.getAndAdvance();
            fixed += c;

            if (c == '\\' && ! p.isEmpty())
            {
                const auto escaped = p.getAndAdvance();

                if (escaped == 'a')
                    fixed += "u0007";
                else
                    fixed += escaped;
            }
        }

        return fixed;
    }
} // namespace bridge
