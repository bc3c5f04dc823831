#pragma once

#include <juce_core/juce_core.h>

// Value helpers shared by every bridge reply: JSON objects, two-decimal numbers and levels that
// stand for silence written as null.
namespace bridge
{
    /** A var holding a new, empty object. */
    juce::var makeObject();

    /** Sets a property on the object the var holds (nothing when it holds none). */
    void setObjectProperty (juce::var& object, const juce::Identifier& name, const juce::var& value);

    /** round(x × 100) / 100, halves away from zero. */
    double roundTo2Decimals (double x);

    /** A level in dB: null (void) at or below -69.9 dB, else rounded to two decimals. */
    juce::var dbOrNull (float db);

    /** A request value read as a whole number: numbers are truncated and held inside the int
        range (a huge value must not overflow), text gives its leading number (0 when none); a
        non-finite value, void, objects and arrays give the fallback. */
    int readInteger (const juce::var& value, int fallback);
} // namespace bridge
