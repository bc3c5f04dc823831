#pragma once

#include "EqBandSettings.h"

#include <complex>

// The one filter building block of the suite: a topology-preserving (trapezoidal) state-variable
// section, grouped into cascades of at most four. Everything here is double precision, allocates
// nothing and is a plain value type, so designed cascades can be copied freely between threads.

// The two integrator states of one section on one channel. States belong to the module that runs
// a cascade, never to the cascade, so one designed cascade can run on several channels.
struct FilterState
{
    double ic1eq = 0.0;
    double ic2eq = 0.0; // unused by a one-pole section
};

// One step of a state-variable section with the coefficients a1 … a3 and m0 … m2 of c (a
// FilterStage, or a record of DoublePair coefficients for two different sections side by side).
// The one definition of the section's arithmetic; every path through a section uses it.
template <typename T>
struct StateVariableNodes
{
    T band, low;
};

// The state update of that step: its band and low nodes. It reads only a1 … a3, so sections of
// the same cut-off and damping fed the same input share it and differ only in their output mix.
template <typename Coefficients, typename T>
inline StateVariableNodes<T> stateVariableUpdate (const Coefficients& c, T& ic1eq, T& ic2eq, T x) noexcept
{
    const T d = x - ic2eq;
    const T band = c.a1 * ic1eq + c.a2 * d;
    const T low = ic2eq + c.a2 * ic1eq + c.a3 * d;
    ic1eq = 2.0 * band - ic1eq;
    ic2eq = 2.0 * low - ic2eq;
    return { band, low };
}

// The output mix of that step from its input and nodes.
template <typename Coefficients, typename T>
inline T stateVariableMix (const Coefficients& c, T x, StateVariableNodes<T> nodes) noexcept
{
    return c.m0 * x + c.m1 * nodes.band + c.m2 * nodes.low;
}

template <typename Coefficients, typename T>
inline T stateVariableStep (const Coefficients& c, T& ic1eq, T& ic2eq, T x) noexcept
{
    return stateVariableMix (c, x, stateVariableUpdate (c, ic1eq, ic2eq, x));
}

// One step of a one-pole section with gain g/(1 + g): its low-pass, or x minus it for a high-pass.
template <typename Gain, typename T>
inline T onePoleStep (const Gain& onePoleGain, bool highPass, T& ic1eq, T x) noexcept
{
    const T v = (x - ic1eq) * onePoleGain;
    const T low = ic1eq + v;
    ic1eq = low + v;
    return highPass ? x - low : low;
}

// One section. A state-variable section returns m0·x + m1·band + m2·low; a one-pole section
// returns its low-pass, or x minus it when highPass is set.
struct FilterStage
{
    bool onePole = false;
    bool highPass = false;     // one-pole sections only
    double g = 0.0;            // prewarped cut-off tan(π·f/fs)
    double k = 1.0;            // damping 1/Q
    double m0 = 1.0, m1 = 0.0, m2 = 0.0;
    double a1 = 0.0, a2 = 0.0, a3 = 0.0; // a1 = 1/(1 + g·(g + k)), a2 = g·a1, a3 = g·a2
    double onePoleGain = 0.0;  // g/(1 + g) for a one-pole section

    // One sample through this section; updates the state. Audio-thread safe.
    double process (FilterState& state, double x) const noexcept { return step (state.ic1eq, state.ic2eq, x); }

    // The same step on a state held elsewhere. T is double, or DoublePair to run two channels
    // through this section at once (see StereoFilter.h) with the same arithmetic per lane.
    template <typename T>
    T step (T& ic1eq, T& ic2eq, T x) const noexcept
    {
        if (onePole)
            return onePoleStep (onePoleGain, highPass, ic1eq, x);
        return stateVariableStep (*this, ic1eq, ic2eq, x);
    }

    // Exact complex response of this section at the prewarped frequency t = tan(π·f/fs).
    // A section without a cut-off (g <= 0) behaves as its direct path, the limit for w → ∞.
    std::complex<double> responseAt (double t) const noexcept;

    // The section's energy over log frequency (5 Hz to 0.4999·fs) relative to a band of
    // widthOctaves octaves around centreHz, in dB. Analysers subtract it from their band levels.
    float bandEnergyCorrectionDb (double centreHz, double widthOctaves, double sampleRate) const noexcept;
};

// Up to four sections run in order. A new cascade holds four pass-through sections and
// stageCount 0: it passes the signal unchanged and its response is 1.
struct FilterCascade
{
    static constexpr int maxStages = 4;

    FilterStage stages[maxStages];
    int stageCount = 0; // 0 … 4; appending does not check it (no design needs more than four)

    FilterCascade() = default;

    // Appends a state-variable section with cut-off g (tan(π·f/fs)), damping k and output mix.
    void addSvfStage (double g, double k, double m0, double m1, double m2) noexcept;

    // Runs x through sections 0 … stageCount − 1, section i with states[i]. Audio-thread safe.
    static double processSample (const FilterCascade& cascade, FilterState* states, double x) noexcept
    {
        for (int i = 0; i < cascade.stageCount; ++i)
            x = cascade.stages[i].process (states[i], x);
        return x;
    }

    // Product of the sections' complex responses at freqHz (values above 0.4999·fs are taken there).
    std::complex<double> response (double freqHz, double sampleRate) const noexcept;
};

// Designs the cascade of one EQ band from its type, freqHz (clamped to 10 Hz … 0.49·fs), q
// (clamped to 0.025 … 40) and slopeIndex, with gainDb in dB. Unknown types give an empty cascade.
FilterCascade designBand (const EqBandSettings& settings, float gainDb, double sampleRate) noexcept;

// The prewarped cut-off tan(π·f/fs) designBand uses, f being freqHz clamped as above.
double bandPrewarp (const EqBandSettings& settings, double sampleRate) noexcept;

// designBand with its prewarped cut-off g = bandPrewarp (settings, sampleRate) given: the same
// design, for owners that keep g of a fixed frequency instead of taking the tangent every time.
FilterCascade designBandPrewarped (const EqBandSettings& settings, float gainDb, double g) noexcept;

// Magnitude of the designed band at freqHz in dB, never below −180 dB.
float bandMagnitudeDb (const EqBandSettings& settings, float gainDb, double freqHz, double sampleRate) noexcept;

// 20·log10(value) but never below floorDb; values <= 0 (and NaN) give floorDb.
float linearToDbFloored (float value, float floorDb) noexcept;
