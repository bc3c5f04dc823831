#include "EqBand.h"

#include "MathConstants.h"
#include "SameBits.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double glideSeconds = 0.02;      // time constant of the parameter glides
constexpr double fadeSeconds = 64.0 / 48000.0; // a switch on or off (64 samples at 48 kHz)
constexpr double dynamicDecaySeconds = 16.0 / 48000.0; // the unused dynamic gain falls to 70 % per this time
constexpr double shelfDetectorDamping = 1.41421356;

// The last rounding steps of a glide, once the value is within a hair of its target, keep the
// fixed share of the remaining distance per sub-block that a settled band has always taken, so a
// band that never moves computes exactly what it always has. Further away the share follows the
// time the sub-block lasts, so a glide takes as long at every rate and host block size.
constexpr float settlingShare = 0.3f;
constexpr float nearLogDistance = 1.0e-5f; // of the natural logarithm (a thousandth of a percent)
constexpr float nearDbDistance = 1.0e-4f;

// The share of the remaining distance that a one-pole glide of time constant seconds covers in
// n samples.
float shareOver (int n, double seconds, double sampleRate) noexcept
{
    return (float) -std::expm1 (-n / (seconds * sampleRate));
}

// One geometric glide step over n samples. Values that are not positive glide from or to a tiny
// positive value instead, so a stray setting can never turn the band into NaN. A step too small
// to move the value (short sub-blocks at a high rate) lands on the target: the glide never stalls
// short of it. Within a hair of the target, whenNear (the value's logarithm, the distance left)
// says where the step goes.
template <typename WhenNear>
float glideLogStep (float current, float target, int n, double sampleRate, WhenNear whenNear) noexcept
{
    const auto positive = [] (float x) { return x > 1.0e-6f ? x : 1.0e-6f; };
    const float s = std::log (positive (current));
    const float distance = std::log (positive (target)) - s;
    if (std::abs (distance) < nearLogDistance)
        return whenNear (s, distance);
    const float next = std::exp (s + shareOver (n, glideSeconds, sampleRate) * distance);
    return next == current ? target : next;
}

// Frequency and Q: the last hair settles by a share per step.
float glideLog (float current, float target, int n, double sampleRate) noexcept
{
    return glideLogStep (current, target, n, sampleRate,
                         [] (float s, float distance) { return std::exp (s + settlingShare * distance); });
}

// One step of a glide in dB over n samples, in the same way.
float glideDb (float current, float target, int n, double sampleRate) noexcept
{
    const float distance = target - current;
    if (std::abs (distance) < nearDbDistance)
        return current + settlingShare * distance;
    const float next = current + shareOver (n, glideSeconds, sampleRate) * distance;
    return next == current ? target : next;
}

// One step of a time constant's glide (attack or release, in ms) over n samples, in the log domain
// like the frequency; it lands on the target once within a hair of it. A time that does not move
// stays exactly as it is.
float glideTime (float current, float target, int n, double sampleRate) noexcept
{
    if (sameBits (current, target))
        return current;
    return glideLogStep (current, target, n, sampleRate, [target] (float, float) { return target; });
}

// One glide step through the memo: recomputed only when current, target or length differ from last time.
template <typename Glide>
float glideLogOnce (Glide& memo, float current, float target, int n, double sampleRate) noexcept
{
    if (! (memo.valid && sameBits (memo.current, current) && sameBits (memo.target, target) && memo.samples == n
           && sameBits (memo.sampleRate, sampleRate)))
        memo = { current, target, glideLog (current, target, n, sampleRate), n, sampleRate, true };
    return memo.result;
}

// Whether a setting still glides towards its target, beyond the last rounding steps.
bool isGliding (const EqBandSettings& smoothed, const EqBandSettings& target) noexcept
{
    const auto apartLog = [] (float from, float to) { return std::abs (to - from) >= nearLogDistance * std::abs (to); };
    const auto apartDb = [] (float from, float to) { return std::abs (to - from) >= nearDbDistance; };
    return apartLog (smoothed.freqHz, target.freqHz) || apartLog (smoothed.q, target.q) || apartDb (smoothed.gainDb, target.gainDb)
           || apartDb (smoothed.thresholdDb, target.thresholdDb) || apartDb (smoothed.rangeDb, target.rangeDb);
}

// Whether a state-variable section's output reads only its band (and direct) path: a bell, a
// notch or a band-pass, whose band gain at the centre is 1/k.
bool readsBandOnly (const FilterStage& s) noexcept
{
    return ! s.onePole && s.m2 == 0.0 && s.m1 != 0.0;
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
    const double g = std::tan (math_constants::pi * f / sampleRate);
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
    gridPhase = 0;
    subBlockLength = 0;
    subBlockDone = 0;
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
        // The band starts as it is set: on at full weight or off, as a band that has long been
        // so. Only a switch while playing fades.
        smoothed = target;
        fade = target.active ? 1.0f : 0.0f;
        primed = true;
    }

    // Sub-blocks that use the same design at a steady weight are filtered as one run: the same
    // samples through the same sections with the same weight, in fewer calls.
    int runStart = 0, runLength = 0;
    float runWeight = 0.0f;
    const auto filterRun = [&]
    {
        if (runLength > 0)
            applyFilter (design.cascade, left + runStart, right + runStart, runLength, runWeight, runWeight, 0, runLength);
        runLength = 0;
    };

    for (int start = 0; start < count;)
    {
        if (subBlockLength == 0)
        {
            if (! target.active && ! smoothed.active)
            {
                // Off and faded out: the band forgets what it heard and leaves the samples as they are.
                filterRun();
                clearMemory();
                subBlockSkipped = true;
                subBlockLength = subBlockSize - gridPhase;
            }
            else
            {
                // A gliding band is redesigned every sample: steps of 16 samples would be heard as a
                // zipper. A settled one keeps its sub-blocks on the grid.
                subBlockSkipped = false;
                const int n = isGliding (smoothed, target) ? 1 : subBlockSize - gridPhase;
                subBlockLength = n;
                smoothed.freqHz = glideLogOnce (frequencyGlide, smoothed.freqHz, target.freqHz, n, sampleRate);
                smoothed.q = glideLogOnce (qGlide, smoothed.q, target.q, n, sampleRate);
                smoothed.gainDb = glideDb (smoothed.gainDb, target.gainDb, n, sampleRate);
                smoothed = nextSmoothed (n);

                if (target.placement != smoothed.placement)
                {
                    // The old channel's memory means nothing to the new one.
                    filterRun();
                    for (auto& state : filterStates)
                        state = {};
                    smoothed.placement = target.placement;
                }

                const float dynamic = smoothed.type < eqLowCut ? dynamicGainDb : 0.0f;
                const float gainDb = smoothed.gainDb + dynamic;
                if (! isDesignedFor (smoothed, gainDb))
                {
                    filterRun();
                    redesign (gainDb);
                }

                subBlockFrom = fade;
                const float step = (float) (n / (fadeSeconds * sampleRate));
                subBlockTo = target.active ? std::min (subBlockFrom + step, 1.0f) : std::max (subBlockFrom - step, 0.0f);
                fade = subBlockTo;
                smoothed.active = ! (subBlockFrom <= 0.0f && subBlockTo <= 0.0f);
            }
        }

        const int n = std::min (subBlockLength - subBlockDone, count - start);
        if (! subBlockSkipped)
        {
            if (hasDynamicOption (smoothed))
                detectLevel (left + start, right + start, n);

            const float from = subBlockFrom, to = subBlockTo;
            if (! smoothed.active)
                filterRun(); // faded out: the samples pass unchanged
            else if (from == to && runLength > 0 && runWeight == from)
                runLength += n; // a steady weight is from + 0·k/length on every sample
            else
            {
                filterRun();
                if (from == to)
                    runStart = start, runLength = n, runWeight = from;
                else
                    applyFilter (design.cascade, left + start, right + start, n, from, to, subBlockDone, subBlockLength);
            }
        }
        start += n;
        advance (n);
    }
    filterRun();
}

void EqBand::advance (int n) noexcept
{
    subBlockDone += n;
    gridPhase = (gridPhase + n) % subBlockSize;
    if (subBlockDone == subBlockLength)
        endSubBlock();
}

void EqBand::endSubBlock() noexcept
{
    if (! subBlockSkipped)
    {
        if (hasDynamicOption (smoothed))
        {
            levelDb = (float) (20.0 * std::log10 (std::max (envelope, 1.0e-7)));
            dynamicGainDb = eqDynamicGainDb (levelDb, smoothed.thresholdDb, smoothed.rangeDb);
        }
        else
        {
            levelDb = -120.0f;
            dynamicGainDb = decayedDynamicGain (subBlockLength);
        }
    }
    subBlockLength = 0;
    subBlockDone = 0;
}

bool EqBand::isAtFullWeight() const noexcept
{
    return subBlockLength == 0 || (! subBlockSkipped && subBlockFrom == 1.0f && subBlockTo == 1.0f);
}

EqBandSettings EqBand::nextSmoothed (int n) const noexcept
{
    EqBandSettings next = smoothed;
    next.type = target.type;
    next.slopeIndex = target.slopeIndex;
    // Threshold and range glide like the gain: the dynamic gain they set must not jump either.
    next.rangeDb = glideDb (smoothed.rangeDb, target.rangeDb, n, sampleRate);
    next.thresholdDb = glideDb (smoothed.thresholdDb, target.thresholdDb, n, sampleRate);
    // The detector's times glide too: a release or attack made much faster at once would let the
    // envelope, and with it the band's gain, jump to where the new time puts it.
    next.attackMs = glideTime (smoothed.attackMs, target.attackMs, n, sampleRate);
    next.releaseMs = glideTime (smoothed.releaseMs, target.releaseMs, n, sampleRate);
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
    if (! (primed && target.active && smoothed.active && fade == 1.0f && isAtFullWeight()))
        return false;
    if (isGliding (smoothed, target))
        return false;
    if (target.placement != placeStereo || smoothed.placement != placeStereo)
        return false;

    // Every sub-block's step must leave the settings where they are: each glide at its fixed point.
    const auto settled = [] (const Glide& glide, float current, float goal)
    { return glide.valid && sameBits (glide.current, current) && sameBits (glide.target, goal) && sameBits (glide.result, current); };
    if (! settled (frequencyGlide, smoothed.freqHz, target.freqHz) || ! settled (qGlide, smoothed.q, target.q))
        return false;
    const auto settledDb = [this] (float current, float goal) { return sameBits (glideDb (current, goal, subBlockSize, sampleRate), current); };
    if (! settledDb (smoothed.gainDb, target.gainDb) || ! settledDb (smoothed.rangeDb, target.rangeDb)
        || ! settledDb (smoothed.thresholdDb, target.thresholdDb))
        return false;

    // No detector reads the audio, and the decaying dynamic gain (if the type uses it) has reached
    // zero (or the smallest step, which the decay keeps at every rate).
    const EqBandSettings next = nextSmoothed (subBlockSize);
    if (hasDynamicOption (next))
        return false;
    const bool usesDynamicGain = next.type < eqLowCut;
    const float decayed = decayedDynamicGain (subBlockSize);
    if (usesDynamicGain && ! sameBits (decayed, dynamicGainDb))
        return false;
    return isDesignedFor (next, smoothed.gainDb + (usesDynamicGain ? decayed : 0.0f));
}

float EqBand::decayedDynamicGain (int n) const noexcept
{
    if (dynamicGainDb == 0.0f)
        return dynamicGainDb;
    return dynamicGainDb * (float) std::pow (0.7, n / (dynamicDecaySeconds * sampleRate));
}

void EqBand::redesign (float gainDb) noexcept
{
    const FilterCascade before = design.cascade;
    const bool hadDesign = design.valid;
    design.settings = smoothed;
    design.gainDb = gainDb;
    design.sampleRate = sampleRate;
    design.cascade = designBand (smoothed, gainDb, sampleRate);
    design.valid = true;

    // A section that reads its band path gains 1/k there: the memory of a narrow band holds far
    // more than its output shows. When the damping grows (Q or gain lowered) that memory is scaled
    // down with it, so the band path's output k·band carries on from where it was instead of
    // releasing the stored energy as a burst. A falling damping needs nothing: the memory then
    // builds up at the filter's own pace.
    if (! hadDesign || before.stageCount != design.cascade.stageCount)
        return;
    for (int k = 0; k < design.cascade.stageCount; ++k)
    {
        const FilterStage &was = before.stages[k], &now = design.cascade.stages[k];
        if (readsBandOnly (was) && readsBandOnly (now) && now.k > was.k * (1.0 + 1.0e-9))
        {
            const double scale = was.k / now.k;
            for (int lane = 0; lane < 2; ++lane)
            {
                filterStates[k].ic1eq[lane] *= scale;
                filterStates[k].ic2eq[lane] *= scale;
            }
        }
    }
}

void EqBand::detectLevel (const float* left, const float* right, int n) noexcept
{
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
}

void EqBand::applyFilter (const FilterCascade& cascade, float* left, float* right, int n, float fadeFrom, float fadeTo,
                          int first, int length) noexcept
{
    const auto blend = [] (double dry, double wet, double w) { return (float) (dry + w * (wet - dry)); };
    const auto weight = [first, length, fadeFrom, fadeTo] (int i)
    { return fadeFrom + (double) (fadeTo - fadeFrom) * (first + i + 1) / length; };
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
