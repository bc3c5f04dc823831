/*
 * Converts between frequency or gain and plot pixels, on a logarithmic 10 Hz to 30 kHz axis and a
 * linear gain axis centred on 0 dB, and turns pointer input into band values. PlotMapping holds
 * just the plot size and gain range, so nothing keeps state between calls. pickBand, newBandAt and
 * dragBand work on the conversions' pixel positions and clamp what they return.
 */
#include "ui/panels/EqCurveMath.h"

#include <cmath>

namespace ui::eq
{
namespace
{
    const float frequencySpan = std::log (maxFrequency / minFrequency); // ln 3000
}

float gainRangeForScale (int scaleIndex)
{
    static constexpr float ranges[] = { 6.0f, 12.0f, 24.0f, 30.0f };
    return ranges[juce::jlimit (0, 3, scaleIndex)];
}

float gainGridStep (float range)
{
    return range <= 6.0f ? 2.0f : range <= 12.0f ? 3.0f : 6.0f;
}

juce::Rectangle<float> plotBoundsFor (float width, float height)
{
    // Inset 1 px per side, then the label margin, each step clamped at zero: width 500 gives 500 −
    // 2 − 40 = 458, width 30 gives 0.
    const float plotW = juce::jmax (0.0f, juce::jmax (0.0f, width - 2.0f) - rightMargin);
    const float plotH = juce::jmax (0.0f, juce::jmax (0.0f, height - 2.0f) - bottomMargin);
    return { 1.0f, 1.0f, plotW, plotH };
}

float PlotMapping::frequencyToX (float f) const
{
    // The negated test also sends NaN, like zero and negative frequencies, to the left edge
    // instead of letting log return NaN or −inf.
    if (! (f > 0.0f))
        return 1.0f;

    // Unclamped. With plotW 458, 1 kHz gives 1 + 458 · ln 100 / ln 3000 ≈ 264.4.
    return 1.0f + plotW * std::log (f / minFrequency) / frequencySpan;
}

float PlotMapping::xToFrequency (float x) const
{
    if (! (plotW > 0.0f) || ! std::isfinite (x))
        return minFrequency;

    return minFrequency * std::exp (frequencySpan * (x - 1.0f) / plotW);
}

float PlotMapping::gainToY (float gainDb) const
{
    const float mid = plotH * 0.5f;

    if (! (mid - 14.0f > 0.0f) || ! (range > 0.0f))
        return mid + 1.0f;

    // With plotH 300 and range 12, mid is 150: +12 dB gives 15, 0 dB gives 151 and −12 dB gives
    // 287; the +1 is the plot's top offset.
    return mid + 1.0f - gainDb / range * (mid - 14.0f);
}

float PlotMapping::yToGain (float y) const
{
    const float mid = plotH * 0.5f;

    // A plot no more than 28 px high puts ±range on its middle line: no gain can be read from it.
    if (! (mid - 14.0f > 0.0f) || ! (range > 0.0f) || ! std::isfinite (y))
        return 0.0f;

    return range * (mid + 1.0f - y) / (mid - 14.0f);
}

bool PlotMapping::contains (juce::Point<float> p) const
{
    return p.x >= 1.0f && p.y >= 1.0f && p.x < plotW + 1.0f && p.y < plotH + 1.0f;
}

juce::Point<float> PlotMapping::handlePosition (int type, float freqHz, float gainDb) const
{
    const float x = frequencyToX (freqHz);
    const float y = gainToY (hasGain (type) ? gainDb : 0.0f);
    // A ternary rather than jlimit: when plotH − 8 drops below 10 the bounds would be inverted,
    // and this still yields a value.
    return { x, y < 10.0f ? 10.0f : juce::jmin (y, plotH - 8.0f) };
}

int pickBand (const std::array<juce::Point<float>, bandCount>& handles, const std::array<bool, bandCount>& used,
              int selectedBand, juce::Point<float> p)
{
    int best = -1;
    float bestDistance = pickRadius;

    for (int n = bandCount - 1; n >= 0; --n)
    {
        if (! used[(size_t) n])
            continue;

        const float d = handles[(size_t) n].getDistanceFrom (p);

        if (d < bestDistance)
        {
            best = n;
            bestDistance = d;
        }
    }

    // Compared with <=, so the selected band wins a tie and, when nothing was nearer, also a
    // distance of exactly 14 px.
    if (selectedBand >= 0 && selectedBand < bandCount && used[(size_t) selectedBand]
        && handles[(size_t) selectedBand].getDistanceFrom (p) <= bestDistance)
        best = selectedBand;

    return best;
}

int firstUnusedBand (const std::array<bool, bandCount>& used)
{
    for (int n = 0; n < bandCount; ++n)
        if (! used[(size_t) n])
            return n;

    return -1;
}

NewBand newBandAt (const PlotMapping& mapping, juce::Point<float> p)
{
    NewBand band;
    band.freqHz = juce::jlimit (minFrequency, maxFrequency, mapping.xToFrequency (p.x));

    if (band.freqHz < 30.0f || band.freqHz > 15000.0f)
    {
        band.type = band.freqHz < 30.0f ? eqLowCut : eqHighCut;
        band.gainDb = 0.0f;
        band.q = 0.707f;
        return band;
    }

    band.type = eqBell;
    // Clamped before rounding because points near the top or bottom edge read past ±range; 3.46 dB
    // becomes round(34.6) / 10 = 3.5 dB.
    band.gainDb = std::round (juce::jlimit (-gainLimit, gainLimit, mapping.yToGain (p.y)) * 10.0f) / 10.0f;
    band.q = 1.0f;
    return band;
}

DragResult dragBand (const PlotMapping& mapping, int type, float startFreq, float startGain, float startRange,
                     float dx, float dy, bool fine, bool dynamics)
{
    const float k = fine ? 0.2f : 1.0f;
    dx *= k;
    dy *= k;

    // The gain that dy pixels mean at the current scale.
    const float g = mapping.yToGain (mapping.gainToY (0.0f) + dy);

    DragResult result;

    if (dynamics)
    {
        if (hasGain (type))
        {
            result.writesRange = true;
            result.rangeDb = juce::jlimit (-gainLimit, gainLimit, startRange + g);
        }

        return result;
    }

    // A plot without width has no frequency axis to move along: the frequency stays.
    result.writesFreq = true;
    // Moving in pixels on the log axis makes equal drags give equal frequency ratios, whatever the
    // start frequency.
    result.freqHz = mapping.plotW > 0.0f ? mapping.xToFrequency (mapping.frequencyToX (startFreq) + dx) : startFreq;
    result.freqHz = juce::jlimit (minFrequency, maxFrequency, result.freqHz);

    if (hasGain (type))
    {
        result.writesGain = true;
        result.gainDb = juce::jlimit (-gainLimit, gainLimit, startGain + g);
    }

    return result;
}

float wheelQ (float q, float delta)
{
    // Multiplicative: delta 0.2 multiplies Q by exp(0.3) ≈ 1.35, and a following −0.2 undoes it.
    return juce::jlimit (minQ, maxQ, q * std::exp (1.5f * delta));
}

float wheelRange (float rangeDb, float delta)
{
    return juce::jlimit (-gainLimit, gainLimit, rangeDb + 12.0f * delta);
}

ControlEnables controlEnables (bool bandShown, int type, int slopeIndex)
{
    ControlEnables e;

    if (! bandShown)
        return e;

    const bool cut = type == eqLowCut || type == eqHighCut;
    e.active = e.remove = e.type = e.channel = e.frequency = true;
    e.slope = cut;
    e.gainAndDynamics = hasGain (type);
    e.q = ! (cut && slopeIndex == 0);
    return e;
}
} // namespace ui::eq
