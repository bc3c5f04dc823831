/*
 * Turns a context into the assistant's targets. Curves are shifted to a 0 dB midrange mean, and
 * built-in tone rows are spread from the octave grid onto the band centres. A reference or own
 * curve replaces the row when present, and the loudness target is looked up and limited. Every
 * function clamps the user's choice itself, so any int choice is accepted.
 */
#include "assistant/AssistantTargets.h"

#include "assistant/ToneTargets.h"

#include <cmath>

namespace
{
    constexpr int midrangeFirstBand = 11;   // 250 Hz, the first centre at or above 200 Hz
    constexpr int midrangeLastBand = 23;    // 4 kHz, the last centre at or below 5 kHz
    constexpr float noDataDb = -130.0f;
    constexpr double lowestOctavePointHz = 31.5;

    bool holdsData (float levelDb)
    {
        // Bands at -140 dB fail this test, as do NaN and infinite levels.
        return std::isfinite (levelDb) && levelDb > noDataDb;
    }

    // A built-in row read at the band centres: flat below 31.5 Hz and above 16 kHz, linear in
    // octaves between the ten points.
    BandCurve interpolateOctaveRow (const float (&row)[octaveBandCount])
    {
        BandCurve curve {};

        for (int i = 0; i < bandCurveSize; ++i)
        {
            // x counts octaves above 31.5 Hz, with one row point per octave. A 44.5 Hz centre
            // gives x ≈ 0.5, so it takes half of row[0] and half of row[1]. The max with 1 Hz
            // keeps log2 away from zero.
            const double x = std::log2 (std::max (bandCentreHz (i), 1.0) / lowestOctavePointHz);

            if (x <= 0.0)
            {
                curve[(size_t) i] = row[0];
            }
            else if (x >= octaveBandCount - 1)
            {
                curve[(size_t) i] = row[octaveBandCount - 1];
            }
            else
            {
                const int h = (int) x;
                const auto frac = (float) (x - h);
                curve[(size_t) i] = (1.0f - frac) * row[h] + frac * row[h + 1];
            }
        }

        return curve;
    }

    // The recipe sets bal_target to the same clamped choice, so both modules read one target.
    int clampedToneChoice (const AssistantContext& context)
    {
        return juce::jlimit (0, ToneChoice::count - 1, context.toneChoice);
    }
} // namespace

BandCurve normaliseCurve (const BandCurve& curve)
{
    double sum = 0.0;
    int count = 0;

    for (int i = midrangeFirstBand; i <= midrangeLastBand; ++i)
    {
        if (holdsData (curve[(size_t) i]))
        {
            sum += curve[(size_t) i];
            ++count;
        }
    }

    // With no midrange data the mean is 0, and the curve comes back unchanged.
    const float mean = count > 0 ? (float) (sum / count) : 0.0f;
    auto result = curve;

    for (auto& level : result)
        level -= mean;

    return result;
}

bool toneTargetFallsBack (const AssistantContext& context)
{
    const int choice = clampedToneChoice (context);
    return (choice == ToneChoice::reference && ! context.hasReference)
           || (choice == ToneChoice::ownCurve && ! context.hasOwnCurve);
}

BandCurve toneTargetCurve (const AssistantContext& context)
{
    const int choice = clampedToneChoice (context);

    if (choice == ToneChoice::reference && context.hasReference)
        return normaliseCurve (context.referenceCurve);

    if (choice == ToneChoice::ownCurve && context.hasOwnCurve)
        return normaliseCurve (context.ownCurve);

    // Choices 7 and 8 reach this line only when their curve is missing, and they take the fallback
    // row.
    const int row = choice < toneTargetCount ? choice : fallbackToneRow;
    return normaliseCurve (interpolateOctaveRow (builtinToneCurves[row]));
}

juce::StringArray toneTargetChoices()
{
    juce::StringArray choices;

    for (auto* name : toneTargetNames)
        choices.add (juce::String::fromUTF8 (name));

    // These two are added after the built-in names, so their indices are 7 and 8, matching
    // ToneChoice.
    choices.add ("Wie Referenz");
    choices.add ("Eigene Zielkurve");
    return choices;
}

float resolveLoudnessTarget (const AssistantContext& context)
{
    // A curve's loudness that is not a number counts as missing, like the curve itself.
    auto curveLoudness = [] (bool present, float lufs, int fallbackChoice)
    {
        return present && ! std::isnan (lufs) ? lufs : loudnessTargetsLufs[fallbackChoice];
    };

    float target = 0.0f;

    if (context.loudnessChoice == LoudnessChoice::reference)
        target = curveLoudness (context.hasReference, context.referenceLufs, LoudnessChoice::reference);
    else if (context.loudnessChoice == LoudnessChoice::ownCurve)
        target = curveLoudness (context.hasOwnCurve, context.ownLufs, LoudnessChoice::ownCurve);
    else
        target = loudnessTargetsLufs[juce::jlimit (0, loudnessTargetCount - 1, context.loudnessChoice)];

    // The clamp is applied after the lookup, so a reference measured at -4 LUFS yields -6.
    return juce::jlimit (-20.0f, -6.0f, target);
}
