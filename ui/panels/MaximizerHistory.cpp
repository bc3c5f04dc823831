/*
 * Keeps the Maximizer's ring of reduction and loudness readings and maps them to plot coordinates.
 * push advances next, so the At accessors read from the oldest entry to the newest.
 */
#include "ui/panels/MaximizerHistory.h"

namespace maximizer
{
History::History()
{
    reduction.fill (0.0f);
    // −70 LUFS clamps to the bottom, so an empty history draws flat there.
    loudness.fill (-70.0f);
}

void History::push (float reductionDb, float loudnessLufs) noexcept
{
    reduction[(size_t) next] = reductionDb;
    loudness[(size_t) next] = loudnessLufs;
    next = (next + 1) % historyLength;
}

float History::reductionAt (int i) const noexcept
{
    // i 0 maps to slot next, the oldest.
    return reduction[(size_t) ((next + i) % historyLength)];
}

float History::loudnessAt (int i) const noexcept
{
    return loudness[(size_t) ((next + i) % historyLength)];
}

juce::Rectangle<float> historyArea (juce::Rectangle<float> plotBounds)
{
    return { plotBounds.getX() + 14.0f, plotBounds.getY() + 30.0f, juce::jmax (plotBounds.getWidth() - 28.0f - 40.0f, 0.0f),
             juce::jmax (plotBounds.getHeight() - 28.0f - 16.0f, 0.0f) };
}

float levelY (juce::Rectangle<float> area, float levelDb)
{
    // A level that is not a number (nothing measured yet) lies at the bottom.
    const float fraction = std::isfinite (levelDb) ? juce::jlimit (0.0f, 1.0f, (levelDb + 30.0f) / 30.0f) : 0.0f;
    return area.getBottom() - area.getHeight() * fraction;
}

float entryX (juce::Rectangle<float> area, int i)
{
    return area.getX() + (float) i * area.getWidth() / (float) (historyLength - 1);
}

float reductionY (juce::Rectangle<float> area, float reductionDb)
{
    const float depth = std::isfinite (reductionDb) ? juce::jmax (-reductionDb / 12.0f, 0.0f) : 0.0f;
    // −6 dB gives depth 0.5, a quarter of the height down.
    return area.getY() + area.getHeight() * juce::jmin (depth, 1.0f) * 0.5f;
}

float nextShownReduction (float shown, float published) noexcept
{
    // Example: shown −2 eases toward 0 as −1.8, then −1.62.
    return published < shown ? published : 0.9f * shown + 0.1f * published;
}
} // namespace maximizer
