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

float parseHertz (const juce::String& text)
{
    const auto trimmed = text.trim();
    const auto value = trimmed.getFloatValue();
    const auto unit = trimmed.trimCharactersAtStart ("+-0123456789.,eE ").toLowerCase();

    return unit.startsWith ("k") ? value * 1000.0f : value;
}
} // namespace ValueText
