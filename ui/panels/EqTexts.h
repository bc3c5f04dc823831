#pragma once

#include "dsp/EqBandSettings.h"

#include <juce_core/juce_core.h>

// The German texts of the EQ panel and its curve editor, in one place.
namespace ui::eq
{
    /** The key that turns a drag or the wheel into a dynamics change, as the hints name it. Both
        Ctrl and Alt work everywhere; most Linux window managers take Alt-drag for moving windows,
        so there the hints name Ctrl ("Strg"). */
    juce::String dynamicsModifierName();

    /** "Glocke" … "Bandpass" for the band types 0 … 6; empty outside. */
    juce::String typeName (int type);

    /** 6, 12, 18, 24, 36, 48 dB/Okt for the slope indices 0 … 5 (clamped). */
    int slopeDbPerOctave (int slopeIndex);

    /** "Stereo", "Links", "Rechts", "Mid", "Side" for the placements 0 … 4; empty outside. */
    juce::String placementName (int placement);

    /** The info box of band n: number, type, frequency, gain, Q or slope, dynamics, the channel
        when the band works on one channel only, and " (aus)" when it is not active. */
    juce::String describeBand (int band, const EqBandSettings&);

    /** Tooltip over a band handle. */
    juce::String handleTooltip();

    /** Tooltip over empty plot: "1.00 kHz · +3.0 dB · Doppelklick: Band setzen". */
    juce::String plotTooltip (float freqHz, float gainDb);

    /** The two lines shown while no band is used. */
    juce::String emptyTitle();
    juce::String emptyHint();

    /** The status line of the EQ panel for the shown band. */
    juce::String statusText (int band, bool active);
    juce::String noBandStatus();

    juce::String bandButtonTooltip (int band);
} // namespace ui::eq
