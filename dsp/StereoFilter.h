#pragma once

#include "DoublePair.h"
#include "FilterCore.h"
#include "SeriesStereoWide.h"

// Filter memory of one section for two lanes: the left and right channel, or two sections run
// side by side. Lane c holds exactly what a FilterState of channel c would hold.
struct StereoFilterState
{
    alignas (16) double ic1eq[2] {};
    alignas (16) double ic2eq[2] {};
};

// Both lanes through one section at once; lane c of the result and of the state equal what
// stage.process gives on channel c's own FilterState, bit for bit.
inline DoublePair processStereo (const FilterStage& stage, StereoFilterState& state, DoublePair x) noexcept
{
    DoublePair ic1 = DoublePair::load (state.ic1eq), ic2 = DoublePair::load (state.ic2eq);
    const DoublePair y = stage.step (ic1, ic2, x);
    ic1.store (state.ic1eq);
    ic2.store (state.ic2eq);
    return y;
}

// Lane c alone through the section, for code that still runs one channel at a time.
inline double processLane (const FilterStage& stage, StereoFilterState& state, int c, double x) noexcept
{
    return stage.step (state.ic1eq[c], state.ic2eq[c], x);
}

// A section's coefficients in both lanes, for loops that run it on many stereo samples.
struct StereoSection
{
    bool onePole = false, highPass = false;
    DoublePair a1, a2, a3, m0, m1, m2, onePoleGain;

    StereoSection() noexcept = default;
    explicit StereoSection (const FilterStage& s) noexcept
        : onePole (s.onePole), highPass (s.highPass), a1 (DoublePair::both (s.a1)), a2 (DoublePair::both (s.a2)),
          a3 (DoublePair::both (s.a3)), m0 (DoublePair::both (s.m0)), m1 (DoublePair::both (s.m1)),
          m2 (DoublePair::both (s.m2)), onePoleGain (DoublePair::both (s.onePoleGain))
    {
    }

    // What FilterStage::step does, lane by lane.
    DoublePair step (DoublePair& ic1eq, DoublePair& ic2eq, DoublePair x) const noexcept
    {
        if (onePole)
            return onePoleStep (onePoleGain, highPass, ic1eq, x);
        return stateVariableStep (*this, ic1eq, ic2eq, x);
    }
};

// Runs count stereo samples through sectionCount sections in series (section k with state k; at
// most 32 sections), with exactly the arithmetic of running each sample through all sections in
// turn. input (i)
// gives sample i as a DoublePair and is called in order; output (i, y) receives its result and
// is called in order, after input (i). The sections work skewed in time, section k on the sample
// k places behind section 0: within one step no section waits for another's result, so the
// processor overlaps them instead of running one long chain of dependent operations per sample.
template <typename Input, typename Output>
void processSeriesStereo (const FilterStage* const sections[], StereoFilterState* const states[], int sectionCount,
                          int count, Input&& input, Output&& output) noexcept
{
    if (sectionCount <= 0)
    {
        for (int i = 0; i < count; ++i)
            output (i, input (i));
        return;
    }

    // The coefficients in both lanes and the states in registers' layout, once per call.
    constexpr int maxSections = 32;
    StereoSection section[maxSections];
    DoublePair ic1[maxSections], ic2[maxSections];
    for (int k = 0; k < sectionCount; ++k)
    {
        section[k] = StereoSection (*sections[k]);
        ic1[k] = DoublePair::load (states[k]->ic1eq);
        ic2[k] = DoublePair::load (states[k]->ic2eq);
    }

    DoublePair waiting[maxSections]; // waiting[k]: the sample at section k's input in this step
    const int last = sectionCount - 1;
    const auto runStep = [&] (int step)
    {
        if (step < count)
            waiting[0] = input (step);
        if (step >= last)
            output (step - last, section[last].step (ic1[last], ic2[last], waiting[last]));

        // From the back, so each section takes its input before the one in front replaces it.
        const int lowest = step - count + 1 > 0 ? step - count + 1 : 0;
        for (int k = (step < last ? step : last - 1); k >= lowest; --k)
            waiting[k + 1] = section[k].step (ic1[k], ic2[k], waiting[k]);
    };

    // Steps last … count − 1 keep every section busy; there two sections can share one wide
    // register. Their inputs are taken a run at a time before the run's outputs are given.
    int step = 0;
    bool wide = sectionCount >= 2 && count > last && seriesStereoWideAvailable();
    for (int k = 0; wide && k < sectionCount; ++k)
        wide = ! sections[k]->onePole;
    if (wide)
    {
        for (; step < last; ++step)
            runStep (step);
        constexpr int run = 64;
        DoublePair in[run], out[run];
        for (; step < count; step += run)
        {
            const int steps = count - step < run ? count - step : run;
            for (int j = 0; j < steps; ++j)
                in[j] = input (step + j);
            seriesStereoSteadyWide (sections, sectionCount, steps, in, out, waiting, ic1, ic2);
            for (int j = 0; j < steps; ++j)
                output (step + j - last, out[j]);
        }
        step = count;
    }
    for (; step < count + last; ++step)
        runStep (step);

    for (int k = 0; k < sectionCount; ++k)
    {
        ic1[k].store (states[k]->ic1eq);
        ic2[k].store (states[k]->ic2eq);
    }
}
