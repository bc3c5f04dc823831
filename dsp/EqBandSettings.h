#pragma once

// The settings of one EQ band, as the processor reads them from the band's parameters.
// Also built by the assistant, the Match-EQ and the Tonbalance module for their bells.
enum EqFilterType
{
    eqBell = 0,
    eqLowShelf = 1,
    eqHighShelf = 2,
    eqLowCut = 3,
    eqHighCut = 4,
    eqNotch = 5,
    eqBandpass = 6
};

enum EqPlacement
{
    placeStereo = 0,
    placeLeft = 1,
    placeRight = 2,
    placeMid = 3,
    placeSide = 4
};

struct EqBandSettings
{
    bool active = false;
    int type = eqBell;           // EqFilterType
    float freqHz = 1000.0f;
    float gainDb = 0.0f;
    float q = 0.707f;
    int slopeIndex = 1;          // index into the slope table {6, 12, 18, 24, 36, 48} dB/Okt
    float rangeDb = 0.0f;        // dynamic option: gain range, threshold and timing
    float thresholdDb = -24.0f;
    float attackMs = 10.0f;
    float releaseMs = 120.0f;
    int placement = placeStereo; // EqPlacement
};
