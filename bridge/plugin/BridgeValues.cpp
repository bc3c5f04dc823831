/*
 * Implements the small value helpers that build reply objects, round levels and read whole numbers
 * out of request values.
 */
#include "bridge/plugin/BridgeValues.h"

#include <cmath>
#include <limits>

namespace bridge
{
    juce::var makeObject() { return juce::var (new juce::DynamicObject()); }

    void setObjectProperty (juce::var& object, const juce::Identifier& name, const juce::var& value)
    {
        if (auto* dynamicObject = object.getDynamicObject())
            dynamicObject->setProperty (name, value);
    }

    double roundTo2Decimals (double x) { return std::round (x * 100.0) / 100.0; }

    juce::var dbOrNull (float db)
    {
        // The bound sits just above -70, so the -70 dB defaults of the readings come out as null.
        if (db <= -69.9f)
            return {};

        return roundTo2Decimals ((double) db);
    }

    int readInteger (const juce::var& value, int fallback)
    {
        double number;

        // Booleans read as 1 or 0. Text goes through getDoubleValue, so "3.9" reads as 3.9 and
        // then truncates to 3, and "-3.9" to -3.
        if (value.isInt() || value.isInt64() || value.isDouble() || value.isBool())
            number = (double) value;
        else if (value.isString())
            number = value.toString().getDoubleValue();
        else
            return fallback;

        if (! std::isfinite (number))
            return fallback;

        constexpr auto lowest = (double) std::numeric_limits<int>::min();
        constexpr auto highest = (double) std::numeric_limits<int>::max();
        // Clamping happens in double before the cast, so 1e12 becomes the int maximum instead of
        // being converted out of range.
        return (int) juce::jlimit (lowest, highest, std::trunc (number));
    }
} // namespace bridge
