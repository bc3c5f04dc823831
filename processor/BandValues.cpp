#include "processor/BandValues.h"

#include <cmath>

BandCurve parseBandValues (const juce::String& text)
{
    BandCurve curve {};

    if (text.isEmpty())
        return curve;

    int band = 0;
    int fieldStart = 0;
    const int length = text.length();

    for (int i = 0; i <= length && band < bandCurveSize; ++i)
    {
        if (i < length && text[i] != ' ')
            continue;

        // getFloatValue reads the leading number of the field and gives 0 when there is none;
        // "1e999", "inf" and "nan" must not reach a curve.
        const auto value = text.substring (fieldStart, i).getFloatValue();
        curve[(size_t) band++] = std::isfinite (value) ? value : 0.0f;
        fieldStart = i + 1;
    }

    return curve;
}

juce::String formatBandValues (const float values[bandCurveSize])
{
    juce::String text;
    text.preallocateBytes (bandCurveSize * 8);

    for (int i = 0; i < bandCurveSize; ++i)
    {
        auto value = std::isfinite (values[i]) ? (double) values[i] : 0.0;

        // Values that round to zero are written as 0.00, never as -0.00.
        if (std::abs (value) < 0.005)
            value = 0.0;

        if (i > 0)
            text << ' ';

        text << juce::String (value, 2);
    }

    return text;
}
