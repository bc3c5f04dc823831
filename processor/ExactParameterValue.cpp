#include "processor/ExactParameterValue.h"

#include <cmath>
#include <limits>

float normalisedValueKeeping (const juce::RangedAudioParameter& parameter, float plainValue)
{
    // What the tree holds for a normalised value: the parameter keeps convertFrom0to1 of it and
    // reports it normalised again, which the tree converts back.
    const auto readBack = [&parameter] (float normalised)
    { return parameter.convertFrom0to1 (parameter.convertTo0to1 (parameter.convertFrom0to1 (normalised))); };

    const float first = parameter.convertTo0to1 (plainValue);
    float best = first;
    float bestDistance = std::abs (readBack (first) - plainValue);

    // The exact value lies within a few floats of the conversion; 64 steps each way are ample.
    float up = first, down = first;

    for (int step = 0; step < 64 && bestDistance > 0.0f; ++step)
    {
        up = std::nextafter (up, 2.0f);
        down = std::nextafter (down, -1.0f);

        for (const float candidate : { up, down })
        {
            if (candidate < 0.0f || candidate > 1.0f)
                continue;

            const float distance = std::abs (readBack (candidate) - plainValue);

            if (distance < bestDistance)
            {
                best = candidate;
                bestDistance = distance;
            }
        }
    }

    return best;
}
