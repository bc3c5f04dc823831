#include "ui/overlays/ReferenceFormat.h"

#include <cmath>

namespace ui
{
juce::String formatLevel (float value, const char* unit)
{
    if (! (value > -69.9f))
        return juce::String (juce::CharPointer_UTF8 ("\xe2\x80\x93"));

    return juce::String (value, 1) + " " + unit;
}

juce::String formatTime (double seconds)
{
    const auto whole = seconds > 0.0 && std::isfinite (seconds) ? (juce::int64) std::floor (seconds) : (juce::int64) 0;
    return juce::String (whole / 60) + ":" + juce::String ((int) (whole % 60)).paddedLeft ('0', 2);
}

juce::String formatDuration (double seconds)
{
    return formatTime (std::isfinite (seconds) ? std::round (seconds) : seconds);
}

bool isReferenceAudioFile (const juce::File& file)
{
    // hasFileExtension compares without regard to case, so "SONG.WAV" counts as well.
    return file.hasFileExtension (referenceFileExtensions);
}
} // namespace ui
