#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// A parameter's plain value goes through its normalised range on the way in, and the parameter
// tree reads it back through that range once more. For a few values of a skewed range the floats
// do not come back the same (120.0000305 ms becomes 120.0000763 ms), so a restored project would
// not be the project that was saved.

/** The normalised value that gives the parameter exactly this plain value as the parameter tree
    reads it back; among the floats next to the range's own conversion, the one that comes
    closest when none is exact. */
float normalisedValueKeeping (const juce::RangedAudioParameter& parameter, float plainValue);
