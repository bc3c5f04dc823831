#include "ui/overlays/ReferenceFormat.h"

#include "audiofiles/AudioFileDecoder.h"

#include <algorithm>
#include <cmath>

namespace ui
{
juce::String formatLevel (float value, const char* unit)
{
    if (! (value > -69.9f))
        return juce::String (juce::CharPointer_UTF8 ("\xe2\x80\x93"));

    return juce::String (value, 1) + " " + unit;
}

juce::int64 roundedSeconds (double seconds)
{
    // Beyond some thirty million years a time is no longer a song's; the cap keeps the conversion defined.
    return seconds > 0.0 && std::isfinite (seconds) ? (juce::int64) std::round (std::min (seconds, 1.0e15)) : (juce::int64) 0;
}

juce::String formatTime (double seconds)
{
    const auto whole = roundedSeconds (seconds);
    return juce::String (whole / 60) + ":" + juce::String ((int) (whole % 60)).paddedLeft ('0', 2);
}

juce::String referenceFilePattern()
{
    return "*." + audioFile::songFileExtensions().joinIntoString (";*.");
}
} // namespace ui
