#pragma once

#include "dsp/EqBandSettings.h"

// An active band of the given shape, everything else at its defaults: what the filter tests design.
inline EqBandSettings activeBand (int type, float freqHz, float q, int slopeIndex = 1)
{
    EqBandSettings s;
    s.active = true;
    s.type = type;
    s.freqHz = freqHz;
    s.q = q;
    s.slopeIndex = slopeIndex;
    return s;
}
