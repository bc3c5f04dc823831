#pragma once

#include "assistant/ModuleTable.h"
#include "dsp/EqBandSettings.h"

#include <juce_core/juce_core.h>

#include <array>

// The parameter services beside the parameter tree itself: the chain order, the module switches,
// the EQ bands and setting a parameter in its real units. The editor and the AI bridge reach the
// parameters through the tree (juce::AudioProcessorValueTreeState) and through this; message
// thread unless a method says otherwise.
class ParameterControl
{
public:
    /** Sets the chain order when it is a permutation of 0 … 8; otherwise changes nothing. */
    virtual void applyOrder (const int order[Modules::count]) = 0;
    virtual std::array<int, Modules::count> getOrder() const = 0;
    virtual bool isModuleOn (int m) const = 0;

    /** Sets a parameter in its real units as one host gesture; unknown ids do nothing,
        out-of-range values are clamped and non-finite ones become the parameter's default. */
    virtual void setParameterValue (const juce::String& id, float value) = 0;

    /** One EQ band's settings from its raw parameter values (any thread). */
    virtual EqBandSettings getEqBandSettings (int band) const = 0;
    virtual bool isEqBandUsed (int band) const = 0;

protected:
    ~ParameterControl() = default;
};
