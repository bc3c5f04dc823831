#include "EqBand.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float glideFraction = 0.3f;  // of the remaining distance per sub-block
constexpr float fadeStep = 0.25f;      // on/off weight per sub-block
constexpr double shelfDetectorDamping = 1.41421356;

// One geometric glide step. Values that are not positive glide from or to a tiny positive
// value instead, so a stray setting can never turn the band into NaN.
float glideLog (float current, float target) noexcept
{
    const auto positive = [] (float x) { return x > 1.0e-6f ? x : 1.0e-6f; };
    const float s = std::log (positive (current));
    return std::exp (s + glideFraction * (std::log (positive (target)) - s));
}

bool hasDynamicOption (const EqBandSettings& s) noexcept
{
    return s.type >= eqBell && s.type <= eqHighShelf && std::abs (s.rangeDb) >= 0.01f;
}

// The section the level detector listens through: the bell's own band (unity at the centre),
// below a low shelf's corner or above a high shelf's corner.
FilterStage designDetector (const EqBandSettings& s, double sampleRate) noexcept
{
    const double f = std::min (std::max ((double) s.freqHz, 10.0), 0.49 * sampleRate);
    const double g = std::tan (3.14159265358979323846 * f / sampleRate);
    FilterCascade detector;
    if (s.type == eqBell)
    {
        const double k = 1.0 / std::clamp ((double) s.q, 0.1, 40.0);
        detector.addSvfStage (g, k, 0.0, k, 0.0);
    }
    else if (s.type == eqLowShelf)
        detector.addSvfStage (g, shelfDetectorDamping, 0.0, 0.0, 1.0);
    else
        detector.addSvfStage (g, shelfDetectorDamping, 1.0, -shelfDetectorDamping, -1.0);
    return detector.stages[0];
}
} // namespace

float eqDynamicGainDb (float levelDb, float thresholdDb, float rangeDb) noexcept
{
    const float over = std::max (levelDb - thresholdDb, 0.0f) * 0.75f;
    const float gain = std::min (over, std::abs (rangeDb));
    return rangeDb < 0.0f ? -gain : gain;
}

void EqBand::prepare (double newSampleRate, const EqBandSettings& current) noexcept
{
    sampleRate = newSampleRate;
    clearMemory();
    primed = false;
    target = current;
}

void EqBand::clearMemory() noexcept
{
    for (auto& channel : filterStates)
        for (auto& state : channel)
            state = {};
    detectorStates[0] = detectorStates[1] = {};
    envelope = 0.0;
    dynamicGainDb = 0.0f;
}

void EqBand::process (float* left, float* right, int count) noexcept
{
    if (! primed)
    {
        smoothed = target;
        primed = true;
    }

    if (! target.active && ! smoothed.active)
    {
        // Also forget the fade weight: a band taken over as off (after a prepare) may still carry
        // the weight of its earlier life and would otherwise switch on without fading in.
        clearMemory();
        fade = 0.0f;
        return;
    }

    for (int start = 0; start < count; start += subBlockSize)
    {
        smoothed.freqHz = glideLog (smoothed.freqHz, target.freqHz);
        smoothed.q = glideLog (smoothed.q, target.q);
        smoothed.gainDb += glideFraction * (target.gainDb - smoothed.gainDb);
        smoothed.type = target.type;
        smoothed.slopeIndex = target.slopeIndex;
        smoothed.rangeDb = target.rangeDb;
        smoothed.thresholdDb = target.thresholdDb;
        smoothed.attackMs = target.attackMs;
        smoothed.releaseMs = target.releaseMs;

        if (target.placement != smoothed.placement)
        {
            // The old channel's memory means nothing to the new one.
            for (auto& channel : filterStates)
                for (auto& state : channel)
                    state = {};
            smoothed.placement = target.placement;
        }

        const int n = std::min (subBlockSize, count - start);
        updateDynamics (left + start, right + start, n);

        const float dynamic = smoothed.type < eqLowCut ? dynamicGainDb : 0.0f;
        const FilterCascade cascade = designBand (smoothed, smoothed.gainDb + dynamic, sampleRate);

        const float from = fade;
        const float to = target.active ? std::min (from + fadeStep, 1.0f) : std::max (from - fadeStep, 0.0f);
        fade = to;

        if (from <= 0.0f && to <= 0.0f)
        {
            smoothed.active = false;
            continue;
        }
        smoothed.active = true;
        applyFilter (cascade, left + start, right + start, n, from, to);
    }
}

void EqBand::updateDynamics (const float* left, const float* right, int n) noexcept
{
    if (! hasDynamicOption (smoothed))
    {
        levelDb = -120.0f;
        dynamicGainDb *= 0.7f;
        return;
    }

    const FilterStage detector = designDetector (smoothed, sampleRate);
    const double attackCoef = std::exp (-1.0 / (std::max ((double) smoothed.attackMs, 0.1) * 0.001 * sampleRate));
    const double releaseCoef = std::exp (-1.0 / (std::max ((double) smoothed.releaseMs, 1.0) * 0.001 * sampleRate));

    for (int i = 0; i < n; ++i)
    {
        const double l = left[i], r = right[i];
        double m;
        switch (smoothed.placement)
        {
            case placeLeft:  m = std::abs (detector.process (detectorStates[0], l)); break;
            case placeRight: m = std::abs (detector.process (detectorStates[0], r)); break;
            case placeMid:   m = std::abs (detector.process (detectorStates[0], 0.5 * (l + r))); break;
            case placeSide:  m = std::abs (detector.process (detectorStates[0], 0.5 * (l - r))); break;
            default:
                m = std::max (std::abs (detector.process (detectorStates[0], l)),
                              std::abs (detector.process (detectorStates[1], r)));
                break;
        }
        const double c = m > envelope ? attackCoef : releaseCoef;
        envelope = c * (envelope - m) + m;
    }

    levelDb = (float) (20.0 * std::log10 (std::max (envelope, 1.0e-7)));
    dynamicGainDb = eqDynamicGainDb (levelDb, smoothed.thresholdDb, smoothed.rangeDb);
}

void EqBand::applyFilter (const FilterCascade& cascade, float* left, float* right, int n, float fadeFrom, float fadeTo) noexcept
{
    const auto blend = [] (double dry, double wet, double w) { return (float) (dry + w * (wet - dry)); };

    for (int i = 0; i < n; ++i)
    {
        const double w = fadeFrom + (double) (fadeTo - fadeFrom) * (i + 1) / n;
        const double l = left[i], r = right[i];
        switch (smoothed.placement)
        {
            case placeLeft:
                left[i] = blend (l, FilterCascade::processSample (cascade, filterStates[0], l), w);
                break;
            case placeRight:
                right[i] = blend (r, FilterCascade::processSample (cascade, filterStates[1], r), w);
                break;
            case placeMid:
            case placeSide:
            {
                double mid = 0.5 * (l + r), side = 0.5 * (l - r);
                if (smoothed.placement == placeMid)
                    mid = FilterCascade::processSample (cascade, filterStates[0], mid);
                else
                    side = FilterCascade::processSample (cascade, filterStates[0], side);
                left[i] = blend (l, mid + side, w);
                right[i] = blend (r, mid - side, w);
                break;
            }
            default:
                left[i] = blend (l, FilterCascade::processSample (cascade, filterStates[0], l), w);
                right[i] = blend (r, FilterCascade::processSample (cascade, filterStates[1], r), w);
                break;
        }
    }
}
