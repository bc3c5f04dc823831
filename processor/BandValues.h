#pragma once

#include "dsp/BandCurve.h"

#include <juce_core/juce_core.h>

// The text form of a third-octave curve in the saved state: 31 levels in dB, two decimals each,
// separated by single blanks.

/** Splits at every blank (two blanks in a row give an empty field) and reads the first 31 fields;
    a field without a leading number, a value that is not finite as a float, and a band without
    a field read 0. */
BandCurve parseBandValues (const juce::String& text);

/** The 31 values with exactly two decimals each ("-3.25", "0.00"), joined by single blanks; a value
    that is not finite is written as 0.00. */
juce::String formatBandValues (const float values[bandCurveSize]);
