#include "processor/ValueText.h"

#include <cmath>
#include <cstdio>

namespace ValueText
{
namespace
{
    juce::String plusSignAbove (float value, float threshold)
    {
        return value > threshold ? "+" : "";
    }
} // namespace

juce::String formatDecibels (float value)
{
    if (std::abs (value) < 0.05f)
        return "0.0 dB";

    return plusSignAbove (value, 0.0f) + juce::String (value, 1) + " dB";
}

juce::String formatPercent (float value)
{
    return juce::String (juce::roundToInt (value)) + " %";
}

juce::String formatSignedPercent (float value)
{
    return plusSignAbove (value, 0.5f) + juce::String (juce::roundToInt (value)) + " %";
}

juce::String formatMilliseconds (float value)
{
    // The unit's precision follows the shown value, so 9.99 reads "10 ms", not "10.0 ms".
    if (std::round (value * 10.0f) < 100.0f)
        return juce::String (value, 1) + " ms";

    return juce::String (juce::roundToInt (value)) + " ms";
}

juce::String formatHertz (float value)
{
    // Decide the unit on the shown value: a frequency a hair below 1 kHz (as a host's
    // normalised 0.5 gives) reads "1.00 kHz", not "1000 Hz".
    if (std::round (value / 10.0f) >= 1000.0f)
        return juce::String (value / 1000.0f, 1) + " kHz";

    if (juce::roundToInt (value) >= 1000)
        return juce::String (value / 1000.0f, 2) + " kHz";

    return juce::String (juce::roundToInt (value)) + " Hz";
}

juce::String formatQ (float value)
{
    return juce::String (value, value < 10.0f ? 2 : 1);
}

juce::String formatRatio (float value)
{
    if (value < 10.0f)
        return juce::String (value, 1) + ":1";

    // No fixed decimals: six significant digits without trailing zeros (20 → "20", 12.5 → "12.5").
    char text[32];
    std::snprintf (text, sizeof (text), "%.6g", (double) value);
    return juce::String (text) + ":1";
}

juce::String formatTilt (float value)
{
    return plusSignAbove (value, 0.0f) + juce::String (value, 1) + " dB/Okt";
}

juce::String formatCharacter (float value)
{
    return juce::String (value, 1);
}

namespace
{
    /** A text's leading number as typed or shown: an optional sign (also "−" or "–"), digits with
        at most one decimal point or comma. The rest of the text, trimmed, goes to `rest`. */
    std::optional<float> readLeadingNumber (const juce::String& text, juce::String& rest)
    {
        // German input writes a decimal comma, and our own texts may carry a typographic minus.
        auto cleaned = text.trim()
                           .replace (juce::String::fromUTF8 ("\xe2\x88\x92"), "-")
                           .replace (juce::String::fromUTF8 ("\xe2\x80\x93"), "-")
                           .replaceCharacter (',', '.');

        auto p = cleaned.getCharPointer();
        const auto start = p;

        if (*p == '+' || *p == '-')
            ++p;

        int digits = 0;

        while (p.isDigit())
        {
            ++p;
            ++digits;
        }

        if (*p == '.')
        {
            ++p;

            while (p.isDigit())
            {
                ++p;
                ++digits;
            }
        }

        if (digits == 0)
            return std::nullopt;

        const auto number = juce::String (start, p).getFloatValue();
        rest = juce::String (p).trim();

        if (! std::isfinite (number))
            return std::nullopt;

        return number;
    }
} // namespace

std::optional<float> parseValue (const juce::String& text, bool thousands)
{
    juce::String unit;
    const auto number = readLeadingNumber (text, unit);

    if (! number)
        return std::nullopt;

    return thousands && unit.startsWithIgnoreCase ("k") ? *number * 1000.0f : *number;
}

std::optional<float> parseWholeValue (const juce::String& text, const juce::String& unit, bool thousands)
{
    juce::String rest;
    const auto number = readLeadingNumber (text, rest);

    if (! number)
        return std::nullopt;

    if (rest.isEmpty() || (unit.isNotEmpty() && rest.equalsIgnoreCase (unit)))
        return number;

    // "k" alone or before the unit, with or without a blank between: "3k", "1,5 kHz", "2 k Hz".
    if (thousands && rest.startsWithIgnoreCase ("k")
        && (rest.length() == 1 || rest.substring (1).trim().equalsIgnoreCase (unit)))
        return *number * 1000.0f;

    return std::nullopt;
}

juce::String unitOf (const juce::String& shownText)
{
    juce::String rest;
    return readLeadingNumber (shownText, rest) ? rest : juce::String();
}

float parseHertz (const juce::String& text)
{
    return parseValue (text, true).value_or (0.0f);
}
} // namespace ValueText
