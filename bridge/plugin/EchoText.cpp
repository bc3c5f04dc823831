/*
 * Turns request values into text for echoing. Strings stay as they are, anything else becomes
 * JSON, and a missing value becomes the given placeholder. The result is cut to a maximum length,
 * with an ellipsis marking the cut.
 */
#include "bridge/plugin/EchoText.h"

#include "bridge/plugin/StrictJson.h"

namespace bridge
{
    juce::String shortenText (const juce::String& text, int maxLength)
    {
        if (text.length() <= maxLength)
            return text;

        // The ellipsis is one extra character, so a cut text is maxLength + 1 characters long.
        return text.substring (0, maxLength) + juce::String::fromUTF8 ("…");
    }

    juce::String valueText (const juce::var& value, const juce::String& whenMissing)
    {
        if (value.isVoid() || value.isUndefined())
            return whenMissing;

        if (value.isString())
            return value.toString();

        return toJson (value, true);
    }

    juce::String echoText (const juce::var& value, const juce::String& whenMissing, int maxLength)
    {
        return shortenText (valueText (value, whenMissing), maxLength);
    }
} // namespace bridge
