#include "processor/BandValues.h"

#include "processor/StateDecoding.h"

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

        // The leading number of the field, 0 when there is none; "1e999", "inf" and "nan" must
        // not reach a curve, nor a value beyond a float.
        double value = 0.0;
        const auto read = state::readLeadingNumber (text.substring (fieldStart, i), value);
        curve[(size_t) band++] = read && std::isfinite ((float) value) ? (float) value : 0.0f;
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
