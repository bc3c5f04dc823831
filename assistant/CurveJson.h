#pragma once

#include <juce_core/juce_core.h>

// Reading curve JSON that comes from outside (curve files, the own curve in a saved project)
// with bounds: deep nesting, objects of very many members or oversized text are refused instead
// of exhausting the stack or taking minutes.
namespace targets
{
    /** Curve files above this size are refused unread. */
    constexpr juce::int64 maxCurveFileBytes = 4 << 20;

    /** The parsed value, or a void var when the text is no JSON or exceeds the bounds. */
    juce::var parseCurveJson (const juce::String& text);

    /** The file's parsed JSON; void when it is missing, a folder, larger than maxCurveFileBytes,
        unreadable or refused by parseCurveJson. */
    juce::var readCurveJsonFile (const juce::File& file);
} // namespace targets
