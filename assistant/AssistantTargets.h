#pragma once

#include "assistant/AssistantRecords.h"

#include <juce_core/juce_core.h>

// The assistant's targets on the third-octave grid: level normalisation, the tone target curve
// of a context, the tone-target choice texts and the resolved loudness target. Pure and
// stateless; any thread may call them.

/** Tone choices beyond the seven built-in targets. */
namespace ToneChoice
{
    constexpr int reference = 7;   // "Wie Referenz": the Match-EQ reference curve
    constexpr int ownCurve = 8;    // "Eigene Zielkurve": the user's learned target curve
    constexpr int count = 9;
}

/** Loudness choices that take their target from a curve instead of the table. */
namespace LoudnessChoice
{
    constexpr int reference = 4;
    constexpr int ownCurve = 5;
}

/** The curve shifted so that its mean over the midrange (bands 11 … 23, 200 … 5000 Hz) is 0 dB.
    Bands at or below -130 dB, and non-finite bands, hold no data and stay out of the mean;
    every band is shifted. */
BandCurve normaliseCurve (const BandCurve& curve);

/** The normalised target curve of the context's tone choice, clamped to 0 … 8: the built-in row
    interpolated from the octave grid onto the band centres, the reference curve (7) or the own
    curve (8); a curve choice whose curve is missing takes the fallback row "Ausgewogen". */
BandCurve toneTargetCurve (const AssistantContext& context);

/** The context's tone choice (clamped to 0 … 8) names a curve that it does not have, so the
    fallback row stands in for it. */
bool toneTargetFallsBack (const AssistantContext& context);

/** The nine tone-target choice texts: the seven built-in names, "Wie Referenz", "Eigene Zielkurve". */
juce::StringArray toneTargetChoices();

/** The assistant's loudness target in LUFS, -20 … -6: the reference's or the own curve's
    loudness for choices 4 and 5 when present (-11 otherwise), else the table entry. */
float resolveLoudnessTarget (const AssistantContext& context);
