#include "EqBand.h"

#include "SameBits.h"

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

// One glide step through the memo: recomputed only when current or target differ from last time.
template <typename Glide>
float glideLogOnce (Glide& memo, float current, float target) noexcept
{
    if (! (memo.valid && sameBits (memo.current, current) && sameBits (memo.target, target)))
        memo = { current, target, glideLog (current, target), true };
    return memo.result;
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
    for (auto& state : filterStates)
        state = {};
    detectorState = {};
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

    // Sub-blocks that use the same design at a steady weight are filtered as one run: the same
    // samples through the same sections with the same weight, in fewer calls.
    int runStart = 0, runLength = 0;
    float runWeight = 0.0f;
    const auto filterRun = [&]
    {
        if (runLength > 0)
            applyFilter (design.cascade, left + runStart, right + runStart, runLength, runWeight, runWeight);
        runLength = 0;
    };

    for (int start = 0; start < count; start += subBlockSize)
    {
        smoothed.freqHz = glideLogOnce (frequencyGlide, smoothed.freqHz, target.freqHz);
        smoothed.q = glideLogOnce (qGlide, smoothed.q, target.q);
        smoothed.gainDb += glideFraction * (target.gainDb - smoothed.gainDb);
        smoothed = nextSmoothed();

        if (target.placement != smoothed.placement)
        {
            // The old channel's memory means nothing to the new one.
            filterRun();
            for (auto& state : filterStates)
                state = {};
            smoothed.placement = target.placement;
        }

        const int n = std::min (subBlockSize, count - start);
        updateDynamics (left + start, right + start, n);

        const float dynamic = smoothed.type < eqLowCut ? dynamicGainDb : 0.0f;
        const float gainDb = smoothed.gainDb + dynamic;
        if (! isDesignedFor (smoothed, gainDb))
        {
            filterRun();
            redesign (gainDb);
        }

        const float from = fade;
        const float to = target.active ? std::min (from + fadeStep, 1.0f) : std::max (from - fadeStep, 0.0f);
        fade = to;

        if (from <= 0.0f && to <= 0.0f)
        {
            filterRun();
            smoothed.active = false;
            continue;
        }
        smoothed.active = true;

        // A steady weight is from + 0·(i + 1)/n on every sample, whatever the run's length n.
        if (from == to && runLength > 0 && runWeight == from)
            runLength += n;
        else
        {
            filterRun();
            if (from == to)
                runStart = start, runLength = n, runWeight = from;
            else
                applyFilter (design.cascade, left + start, right + start, n, from, to);
        }
    }
    filterRun();
}

EqBandSettings EqBand::nextSmoothed() const noexcept
{
    EqBandSettings next = smoothed;
    next.type = target.type;
    next.slopeIndex = target.slopeIndex;
    next.rangeDb = target.rangeDb;
    next.thresholdDb = target.thresholdDb;
    next.attackMs = target.attackMs;
    next.releaseMs = target.releaseMs;
    return next;
}

bool EqBand::isDesignedFor (const EqBandSettings& settings, float gainDb) const noexcept
{
    // designBand reads the type, frequency, Q and slope of the settings, the gain and the rate.
    return design.valid && design.settings.type == settings.type && sameBits (design.settings.freqHz, settings.freqHz)
           && sameBits (design.settings.q, settings.q) && design.settings.slopeIndex == settings.slopeIndex
           && sameBits (design.gainDb, gainDb) && sameBits (design.sampleRate, sampleRate);
}

bool EqBand::isSteady() const noexcept
{
    if (! (primed && target.active && smoothed.active && fade == 1.0f))
        return false;
    if (target.placement != placeStereo || smoothed.placement != placeStereo)
        return false;

    // Every sub-block's step must leave the settings where they are: each glide at its fixed point.
    const auto settled = [] (const Glide& glide, float current, float goal)
    { return glide.valid && sameBits (glide.current, current) && sameBits (glide.target, goal) && sameBits (glide.result, current); };
    if (! settled (frequencyGlide, smoothed.freqHz, target.freqHz) || ! settled (qGlide, smoothed.q, target.q))
        return false;
    if (! sameBits (smoothed.gainDb + glideFraction * (target.gainDb - smoothed.gainDb), smoothed.gainDb))
        return false;

    // No detector reads the audio, and the decaying dynamic gain (if the type uses it) has reached zero.
    const EqBandSettings next = nextSmoothed();
    if (hasDynamicOption (next))
        return false;
    const bool usesDynamicGain = next.type < eqLowCut;
    if (usesDynamicGain && ! sameBits (dynamicGainDb * 0.7f, dynamicGainDb))
        return false;
    return isDesignedFor (next, smoothed.gainDb + (usesDynamicGain ? dynamicGainDb * 0.7f : 0.0f));
}

void EqBand::redesign (float gainDb) noexcept
{
    design.settings = smoothed;
    design.gainDb = gainDb;
    design.sampleRate = sampleRate;
    design.cascade = designBand (smoothed, gainDb, sampleRate);
    design.valid = true;
}

void EqBand::updateDynamics (const float* left, const float* right, int n) noexcept
{
    if (! hasDynamicOption (smoothed))
    {
        levelDb = -120.0f;
        dynamicGainDb *= 0.7f;
        return;
    }

    // The detector section reads type, frequency and Q; the coefficients attack and release time.
    const bool same = detector.valid && detector.settings.type == smoothed.type && sameBits (detector.settings.freqHz, smoothed.freqHz)
                      && sameBits (detector.settings.q, smoothed.q) && sameBits (detector.settings.attackMs, smoothed.attackMs)
                      && sameBits (detector.settings.releaseMs, smoothed.releaseMs) && sameBits (detector.sampleRate, sampleRate);
    if (! same)
    {
        detector.settings = smoothed;
        detector.sampleRate = sampleRate;
        detector.stage = designDetector (smoothed, sampleRate);
        detector.attackCoef = std::exp (-1.0 / (std::max ((double) smoothed.attackMs, 0.1) * 0.001 * sampleRate));
        detector.releaseCoef = std::exp (-1.0 / (std::max ((double) smoothed.releaseMs, 1.0) * 0.001 * sampleRate));
        detector.valid = true;
    }
    const FilterStage& stage = detector.stage;
    const double attackCoef = detector.attackCoef, releaseCoef = detector.releaseCoef;

    for (int i = 0; i < n; ++i)
    {
        const double l = left[i], r = right[i];
        double m;
        switch (smoothed.placement)
        {
            case placeLeft:  m = std::abs (processLane (stage, detectorState, 0, l)); break;
            case placeRight: m = std::abs (processLane (stage, detectorState, 0, r)); break;
            case placeMid:   m = std::abs (processLane (stage, detectorState, 0, 0.5 * (l + r))); break;
            case placeSide:  m = std::abs (processLane (stage, detectorState, 0, 0.5 * (l - r))); break;
            default:
            {
                const DoublePair both = abs (processStereo (stage, detectorState, DoublePair::of (l, r)));
                m = std::max (both.first(), both.second());
                break;
            }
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
    const auto weight = [n, fadeFrom, fadeTo] (int i) { return fadeFrom + (double) (fadeTo - fadeFrom) * (i + 1) / n; };
    const auto section = [&cascade, this] (int lane, double x)
    {
        for (int k = 0; k < cascade.stageCount; ++k)
            x = processLane (cascade.stages[k], filterStates[k], lane, x);
        return x;
    };

    switch (smoothed.placement)
    {
        case placeLeft:
            for (int i = 0; i < n; ++i)
                left[i] = blend (left[i], section (0, left[i]), weight (i));
            break;
        case placeRight:
            for (int i = 0; i < n; ++i)
                right[i] = blend (right[i], section (1, right[i]), weight (i));
            break;
        case placeMid:
        case placeSide:
            for (int i = 0; i < n; ++i)
            {
                const double l = left[i], r = right[i];
                double mid = 0.5 * (l + r), side = 0.5 * (l - r);
                if (smoothed.placement == placeMid)
                    mid = section (0, mid);
                else
                    side = section (0, side);
                const double w = weight (i);
                left[i] = blend (l, mid + side, w);
                right[i] = blend (r, mid - side, w);
            }
            break;
        default:
        {
            // Both channels through the same sections: lane 0 left, lane 1 right.
            const FilterStage* sections[FilterCascade::maxStages];
            StereoFilterState* states[FilterCascade::maxStages];
            for (int k = 0; k < cascade.stageCount; ++k)
            {
                sections[k] = &cascade.stages[k];
                states[k] = &filterStates[k];
            }
            processSeriesStereo (sections, states, cascade.stageCount, n,
                                 [left, right] (int i) { return DoublePair::of (left[i], right[i]); },
                                 [left, right, &blend, &weight] (int i, DoublePair wet)
                                 {
                                     const double w = weight (i);
                                     left[i] = blend (left[i], wet.first(), w);
                                     right[i] = blend (right[i], wet.second(), w);
                                 });
            break;
        }
    }
}
