/*
 * Tests the EQ panel's pure geometry and text helpers. PlotMapping carries the plot's size and
 * gain range and maps a logarithmic 10 Hz to 30 kHz axis in x and a linear gain axis in y; the
 * handle, pick, new-band, drag and wheel helpers all work through it or on its results.
 * controlEnables decides which band controls apply to a type and slope, and the text helpers build
 * the info box, status line and tooltips in German. Most tests are tables of worked values; one
 * pins that every mapping stays finite when the plot has no room.
 */
#include "ui/panels/EqCurveMath.h"
#include "ui/panels/EqTexts.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ui::eq;

namespace
{
    // The EQ panel's display: 856 × 340 → plot 814 × 318.
    PlotMapping panelPlot (float range = 12.0f) { return { 814.0f, 318.0f, range }; }
} // namespace

TEST (EqCurveMath, PlotBoundsLeaveRoomForTheLabels)
{
    // plotBoundsFor keeps a 1 px inset at the top left and reserves 42 px of width and 22 px of
    // height for the labels: 856 − 42 = 814 and 340 − 22 = 318; sizes at or below those margins
    // give 0, never a negative size.
    struct Case { float w, h; juce::Rectangle<float> expected; };
    const Case cases[] = {
        { 856.0f, 340.0f, { 1.0f, 1.0f, 814.0f, 318.0f } },
        { 42.0f, 22.0f, { 1.0f, 1.0f, 0.0f, 0.0f } },
        { 10.0f, 5.0f, { 1.0f, 1.0f, 0.0f, 0.0f } },
        { 0.0f, 0.0f, { 1.0f, 1.0f, 0.0f, 0.0f } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (plotBoundsFor (c.w, c.h), c.expected) << c.w << " x " << c.h;
}

TEST (EqCurveMath, FrequencyAxisRunsFromTenHertzAtOneToThirtyKilohertzAtTheRightEdge)
{
    struct Case { float plotW, f, x; };
    // x = 1 + plotW · ln (f / 10) / ln (3000): the geometric middle 10 · √3000 ≈ 548 Hz lands at 1
    // + 407 = 408.
    const Case cases[] = {
        { 814.0f, 10.0f, 1.0f },
        { 814.0f, 30000.0f, 815.0f },
        { 814.0f, 10.0f * std::sqrt (3000.0f), 408.0f }, // geometric middle
        { 100.0f, 30000.0f, 101.0f },
        { 100.0f, 1000.0f, 1.0f + 100.0f * std::log (100.0f) / std::log (3000.0f) },
    };

    for (const auto& c : cases)
    {
        const PlotMapping map { c.plotW, 318.0f, 12.0f };
        EXPECT_NEAR (map.frequencyToX (c.f), c.x, 1e-3f) << c.f;
        // xToFrequency is the inverse, checked to a relative tolerance because the axis is
        // logarithmic.
        EXPECT_NEAR (map.xToFrequency (c.x), c.f, c.f * 1e-5f) << c.x;
    }
}

TEST (EqCurveMath, GainAxisFollowsTheScaleIndex)
{
    struct Case { int scale; float range, step; };
    // Scale indices below 0 act as 0 and indices from 3 on act as 3; each range brings its grid
    // step, 2, 3 or 6 dB.
    const Case cases[] = { { -1, 6.0f, 2.0f }, { 0, 6.0f, 2.0f }, { 1, 12.0f, 3.0f }, { 2, 24.0f, 6.0f }, { 3, 30.0f, 6.0f }, { 7, 30.0f, 6.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.scale);
        EXPECT_EQ (gainRangeForScale (c.scale), c.range);
        EXPECT_EQ (gainGridStep (c.range), c.step);

        // 0 dB on the middle (160), +range 14 px below the top, −range 14 px above the bottom.
        const auto map = panelPlot (c.range);
        // With plotH 318 the middle is 1 + 159 = 160, and each half of the range spans 145 px,
        // leaving 14 px inside each edge: 160 − 145 = 15 and 160 + 145 = 305.
        EXPECT_FLOAT_EQ (map.gainToY (0.0f), 160.0f);
        EXPECT_FLOAT_EQ (map.gainToY (c.range), 15.0f);
        EXPECT_FLOAT_EQ (map.gainToY (-c.range), 305.0f);

        for (const float g : { -c.range, -1.5f, 0.0f, 2.25f, c.range })
            EXPECT_NEAR (map.yToGain (map.gainToY (g)), g, 1e-4f);
    }
}

TEST (EqCurveMath, DegenerateSizesGiveNumbersNeverNaN)
{
    // No size at all, no width, a height of 28 that the two 14 px margins use up, and a height
    // below even that.
    const PlotMapping cases[] = { { 0.0f, 0.0f, 12.0f }, { 0.0f, 318.0f, 12.0f }, { 814.0f, 28.0f, 12.0f }, { 814.0f, 10.0f, 30.0f } };

    for (const auto& map : cases)
    {
        SCOPED_TRACE (juce::String (map.plotW) + " x " + juce::String (map.plotH));

        for (const float v : { -50.0f, 0.0f, 1.0f, 400.0f, 1.0e6f })
        {
            EXPECT_FALSE (std::isnan (map.xToFrequency (v))); // far right of the plot: +inf, clamped by every user
            EXPECT_TRUE (std::isfinite (map.yToGain (v)));
            EXPECT_TRUE (std::isfinite (map.gainToY (v)));
            EXPECT_TRUE (std::isfinite (map.frequencyToX (v)));
        }

        // A point above the plot on a tiny map must still give a finite new band.
        const auto band = newBandAt (map, { 200.0f, 5.0f });
        EXPECT_TRUE (std::isfinite (band.freqHz) && std::isfinite (band.gainDb));

        // dragBand takes the type, frequency, gain, range, the drag's dx and dy, then the fine and
        // dynamics flags.
        const auto drag = dragBand (map, eqBell, 1000.0f, 3.0f, 0.0f, 40.0f, -25.0f, false, false);
        EXPECT_TRUE (std::isfinite (drag.freqHz) && std::isfinite (drag.gainDb));
    }

    // With no width every x reads 10 Hz, and a horizontal drag leaves the frequency where it was.
    EXPECT_EQ (PlotMapping ({ 0.0f, 318.0f, 12.0f }).xToFrequency (300.0f), 10.0f);
    EXPECT_EQ (dragBand ({ 0.0f, 318.0f, 12.0f }, eqBell, 1000.0f, 3.0f, 0.0f, 40.0f, 0.0f, false, false).freqHz, 1000.0f);
    // With no gain span a vertical drag keeps the gain, and any y reads 0 dB.
    EXPECT_EQ (dragBand ({ 814.0f, 20.0f, 12.0f }, eqBell, 1000.0f, 3.0f, 0.0f, 0.0f, -25.0f, false, false).gainDb, 3.0f);
    EXPECT_EQ (PlotMapping ({ 814.0f, 28.0f, 12.0f }).yToGain (3.0f), 0.0f);
}

TEST (EqCurveMath, HandlesSitOnTheirGainOrOnZeroAndStayInsideTheirRows)
{
    const auto map = panelPlot (12.0f);

    struct Case { int type; float gain, y; };
    // Bells and shelves put their handle at their gain, clamped to [10, plotH − 8] = [10, 310];
    // cuts, notch and bandpass sit on the 0 dB line at 160 whatever gain they hold.
    const Case cases[] = {
        { eqBell, 0.0f, 160.0f },      { eqBell, 12.0f, 15.0f },       { eqLowShelf, -12.0f, 305.0f },
        { eqHighShelf, 30.0f, 10.0f }, { eqBell, -30.0f, 310.0f },     // beyond the span: clamped to [10, plotH − 8]
        { eqLowCut, 12.0f, 160.0f },   { eqHighCut, -9.0f, 160.0f },   { eqNotch, 6.0f, 160.0f }, { eqBandpass, 6.0f, 160.0f },
    };

    for (const auto& c : cases)
    {
        const auto h = map.handlePosition (c.type, 1000.0f, c.gain);
        EXPECT_FLOAT_EQ (h.y, c.y) << c.type << " " << c.gain;
        // The handle's x is the band frequency's x, whatever the type.
        EXPECT_FLOAT_EQ (h.x, map.frequencyToX (1000.0f));
    }
}

TEST (EqCurveMath, PickingPrefersTheSelectedBandThenTheHigherNumber)
{
    // Handle positions and in-use flags per band, as pickBand receives them.
    std::array<juce::Point<float>, bandCount> at {};
    std::array<bool, bandCount> used {};

    for (int n = 0; n < bandCount; ++n)
        at[(size_t) n] = { 100.0f + 100.0f * (float) n, 100.0f };

    // Bands 2 and 5 share one place; band 3 sits 10 px right of it.
    at[2] = at[5] = { 300.0f, 100.0f };
    at[3] = { 310.0f, 100.0f };

    struct Case { std::vector<int> usedBands; int selected; juce::Point<float> p; int expected; };
    // Bands are picked strictly within 14 px, except the selected band, which is still picked at
    // exactly 14 px; equal distances go to the selected band, otherwise to the higher number, and
    // a strictly nearer band beats the selection: at x = 306 band 3 is 4 px off while 2 and 5 are
    // 6 px off.
    const Case cases[] = {
        { { 2, 5 }, -1, { 300.0f, 100.0f }, 5 },          // equal distance: higher number
        { { 2, 5 }, 2, { 300.0f, 100.0f }, 2 },           // selected wins ties
        { { 2, 5, 3 }, 2, { 306.0f, 100.0f }, 3 },        // strictly nearer beats the selection
        { { 2, 5, 3 }, 3, { 305.0f, 100.0f }, 3 },        // 5 px from 2, 5 and 3: the selected one
        { { 2, 5, 3 }, -1, { 305.0f, 100.0f }, 5 },
        { { 5 }, -1, { 314.0f, 100.0f }, -1 },            // exactly 14 px: not picked...
        { { 5 }, 5, { 314.0f, 100.0f }, 5 },              // ...unless selected (inclusive)
        { { 5 }, -1, { 313.9f, 100.0f }, 5 },
        { {}, 5, { 300.0f, 100.0f }, -1 },                // an unused band is never picked
        { { 0, 7 }, -1, { 500.0f, 100.0f }, -1 },
    };

    for (const auto& c : cases)
    {
        // Cleared per case so each case's used list stands alone.
        used.fill (false);
        for (int n : c.usedBands)
            used[(size_t) n] = true;

        EXPECT_EQ (pickBand (at, used, c.selected, c.p), c.expected) << "selected " << c.selected << " at " << c.p.x;
    }
}

TEST (EqCurveMath, NewBandsTakeTheirTypeFromTheFrequencyAndTheGainUnderThePointer)
{
    const auto map = panelPlot (12.0f);

    struct Case { float f, gainAtPointer; int type; float gain, q; };
    // Low frequencies give a low cut and high ones a high cut, each with 0 dB and Q 0.707; in
    // between a bell takes the pointer's gain rounded to 0.1 dB, 4.26 → 4.3, and Q 1; 30.5 Hz and
    // 14.9 kHz already give bells.
    const Case cases[] = {
        { 25.0f, 5.0f, eqLowCut, 0.0f, 0.707f },
        { 16000.0f, -5.0f, eqHighCut, 0.0f, 0.707f },
        { 1000.0f, 4.26f, eqBell, 4.3f, 1.0f },
        { 1000.0f, -7.34f, eqBell, -7.3f, 1.0f },
        { 30.5f, 0.0f, eqBell, 0.0f, 1.0f },
        { 14900.0f, 1.0f, eqBell, 1.0f, 1.0f },
    };

    for (const auto& c : cases)
    {
        const auto band = newBandAt (map, { map.frequencyToX (c.f), map.gainToY (c.gainAtPointer) });
        EXPECT_EQ (band.type, c.type) << c.f;
        EXPECT_NEAR (band.freqHz, c.f, c.f * 1e-4f);
        EXPECT_FLOAT_EQ (band.gainDb, c.gain);
        EXPECT_FLOAT_EQ (band.q, c.q);
    }

    // Points left of 10 Hz and right of 30 kHz give the ends of the range.
    EXPECT_EQ (newBandAt (map, { -20.0f, 100.0f }).freqHz, 10.0f);
    EXPECT_EQ (newBandAt (map, { 2000.0f, 100.0f }).freqHz, 30000.0f);

    std::array<bool, bandCount> used {};
    used.fill (true);
    // −1 when every band is used, otherwise the lowest free index.
    EXPECT_EQ (firstUnusedBand (used), -1);
    used[0] = used[2] = false;
    EXPECT_EQ (firstUnusedBand (used), 0);
}

TEST (EqCurveMath, DragsMoveWhatTheTypeAndModifiersAllow)
{
    // From gainToY: ±12 dB spans 145 px each way.
    const auto map = panelPlot (12.0f); // 145 px per 12 dB
    const float pxPerDb = 145.0f / 12.0f;

    struct Case { int type; float dx, dy; bool fine, dynamics; bool freq, gain, range; float expectFreq, expectGain, expectRange; };
    // All start from 1000 Hz, +2 dB, range −4 dB. A bell lifted 3 dB reads 5 dB; fine mode counts
    // 10 px as 2; a low shelf clamps at 30 dB; a low cut writes only frequency; in dynamics mode a
    // cut writes nothing, while a bell moves its range, 6 dB down from −4 to −10, a high shelf's
    // range clamps at −30, and 5000 px right clamps the frequency to 30 kHz.
    const Case cases[] = {
        { eqBell, 0.0f, -pxPerDb * 3.0f, false, false, true, true, false, 1000.0f, 5.0f, 0.0f },
        { eqBell, 10.0f, 0.0f, true, false, true, true, false, map.xToFrequency (map.frequencyToX (1000.0f) + 2.0f), 2.0f, 0.0f },
        { eqLowShelf, 0.0f, -pxPerDb * 100.0f, false, false, true, true, false, 1000.0f, 30.0f, 0.0f },
        { eqLowCut, 0.0f, -40.0f, false, false, true, false, false, 1000.0f, 0.0f, 0.0f },
        { eqLowCut, 30.0f, 0.0f, false, false, true, false, false, map.xToFrequency (map.frequencyToX (1000.0f) + 30.0f), 0.0f, 0.0f },
        { eqLowCut, 30.0f, -40.0f, false, true, false, false, false, 0.0f, 0.0f, 0.0f },
        { eqBell, 30.0f, pxPerDb * 6.0f, false, true, false, false, true, 0.0f, 0.0f, -10.0f },
        { eqHighShelf, 0.0f, pxPerDb * 60.0f, false, true, false, false, true, 0.0f, 0.0f, -30.0f },
        { eqBell, 5000.0f, 0.0f, false, false, true, true, false, 30000.0f, 2.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.type) + " " + juce::String (c.dx) + "," + juce::String (c.dy));
        const auto r = dragBand (map, c.type, 1000.0f, 2.0f, -4.0f, c.dx, c.dy, c.fine, c.dynamics);
        EXPECT_EQ (r.writesFreq, c.freq);
        EXPECT_EQ (r.writesGain, c.gain);
        EXPECT_EQ (r.writesRange, c.range);

        if (c.freq) { EXPECT_NEAR (r.freqHz, c.expectFreq, c.expectFreq * 1e-4f); }
        if (c.gain) { EXPECT_NEAR (r.gainDb, c.expectGain, 1e-3f); }
        if (c.range) { EXPECT_NEAR (r.rangeDb, c.expectRange, 1e-3f); }
    }

    // Shift: 10 px move as far as 2 px without it.
    const auto fine = dragBand (map, eqBell, 500.0f, 0.0f, 0.0f, 10.0f, 10.0f, true, false);
    const auto coarse = dragBand (map, eqBell, 500.0f, 0.0f, 0.0f, 2.0f, 2.0f, false, false);
    EXPECT_FLOAT_EQ (fine.freqHz, coarse.freqHz);
    EXPECT_FLOAT_EQ (fine.gainDb, coarse.gainDb);
}

TEST (EqCurveMath, WheelScalesQAndStepsTheRangeWithinLimits)
{
    struct Case { float value, delta, q, range; };
    // The cases fit Q × exp (1.5 · delta) clamped to [0.1, 30] and range + 12 · delta clamped to
    // [−30, 30]: 1 + 0.5 · 12 = 7, and 0.12 · exp (−4.5) clamps up to 0.1.
    const Case cases[] = {
        { 1.0f, 0.0f, 1.0f, 1.0f },
        { 1.0f, 0.5f, std::exp (0.75f), 7.0f },
        { 2.0f, -1.0f, 2.0f * std::exp (-1.5f), -10.0f },
        { 29.0f, 1.0f, 30.0f, 30.0f },
        { 0.12f, -3.0f, 0.1f, -30.0f },
    };

    for (const auto& c : cases)
    {
        EXPECT_NEAR (wheelQ (c.value, c.delta), c.q, 1e-4f);
        EXPECT_NEAR (wheelRange (c.value, c.delta), c.range, 1e-4f);
    }
}

TEST (EqCurveMath, BandControlsApplyByTypeAndSlope)
{
    struct Case { bool shown; int type, slope; bool slopeOn, gainOn, qOn; };
    // With no band shown everything is off; slope applies only to cuts, gain and dynamics only to
    // bells and shelves, and Q to bells, shelves, notch and bandpass, and to cuts only at a slope
    // index above 0.
    const Case cases[] = {
        { false, eqBell, 1, false, false, false },
        { true, eqBell, 0, false, true, true },       { true, eqLowShelf, 3, false, true, true },
        { true, eqHighShelf, 0, false, true, true },  { true, eqLowCut, 0, true, false, false },
        { true, eqLowCut, 1, true, false, true },     { true, eqHighCut, 0, true, false, false },
        { true, eqHighCut, 5, true, false, true },    { true, eqNotch, 0, false, false, true },
        { true, eqBandpass, 0, false, false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.type) + "/" + juce::String (c.slope) + (c.shown ? "" : " none"));
        const auto e = controlEnables (c.shown, c.type, c.slope);
        EXPECT_EQ (e.active, c.shown);
        EXPECT_EQ (e.remove, c.shown);
        EXPECT_EQ (e.type, c.shown);
        EXPECT_EQ (e.channel, c.shown);
        EXPECT_EQ (e.frequency, c.shown);
        EXPECT_EQ (e.slope, c.slopeOn);
        EXPECT_EQ (e.gainAndDynamics, c.gainOn);
        EXPECT_EQ (e.q, c.qOn);
    }
}

TEST (EqTexts, InfoBoxAndStatusLine)
{
    const auto u = [] (const char* t) { return juce::String::fromUTF8 (t); };
    // The modifier key for dynamics drags, which every hint below must name.
    const auto key = dynamicsModifierName();

    EqBandSettings bell;
    bell.active = true;
    bell.type = eqBell;
    bell.freqHz = 2500.0f;
    bell.gainDb = 3.04f;
    bell.q = 1.4142f;

    auto dynamic = bell;
    dynamic.freqHz = 12345.0f;
    dynamic.gainDb = -2.0f;
    dynamic.rangeDb = -6.0f;
    dynamic.thresholdDb = -30.0f;
    dynamic.placement = placeSide;

    EqBandSettings cut;
    cut.active = false;
    cut.type = eqLowCut;
    cut.freqHz = 24.6f;
    cut.gainDb = 9.0f;
    cut.slopeIndex = 4;
    cut.placement = placeLeft;

    EqBandSettings notch;
    notch.active = true;
    notch.type = eqNotch;
    notch.freqHz = 999.6f;
    notch.q = 8.0f;
    notch.rangeDb = 5.0f; // a notch has no dynamics

    struct Case { int band; EqBandSettings s; juce::String text; };
    // Band numbers count from 1; frequencies from 1 kHz up read in kHz with two decimals, lower
    // ones as whole Hz; gain has one decimal and a sign, Q two decimals; a cut shows its slope
    // instead of gain and Q, an inactive band is marked after its placement, and the notch's 5 dB
    // range is not shown.
    const Case cases[] = {
        { 0, bell, u ("Band 1 \xc2\xb7 Glocke \xc2\xb7 2.50 kHz \xc2\xb7 +3.0 dB \xc2\xb7 Q 1.41") },
        { 4, dynamic, u ("Band 5 \xc2\xb7 Glocke \xc2\xb7 12.3 kHz \xc2\xb7 -2.0 dB \xc2\xb7 Q 1.41 \xc2\xb7 Dynamik -6.0 dB ab -30.0 dB \xc2\xb7 Side") },
        { 7, cut, u ("Band 8 \xc2\xb7 Low Cut \xc2\xb7 25 Hz \xc2\xb7 36 dB/Okt \xc2\xb7 Links (aus)") },
        // 999.6 Hz rounds to 1000 and so reads in kHz, as every frequency text does.
        { 2, notch, u ("Band 3 \xc2\xb7 Notch \xc2\xb7 1.00 kHz \xc2\xb7 Q 8.00") },
    };

    for (const auto& c : cases)
        EXPECT_EQ (describeBand (c.band, c.s), c.text);

    // An inactive band gets a marker after its number; both lines end with the modifier's drag
    // hint.
    EXPECT_EQ (statusText (2, false), u ("Band 3 \xc2\xb7 ausgeschaltet \xc2\xb7 Ziehen im Bild: Frequenz/Gain \xc2\xb7 Mausrad: Q \xc2\xb7 ") + key + " ziehen: Dynamik");
    EXPECT_EQ (statusText (0, true), u ("Band 1 \xc2\xb7 Ziehen im Bild: Frequenz/Gain \xc2\xb7 Mausrad: Q \xc2\xb7 ") + key + " ziehen: Dynamik");

    // Alt-drag belongs to the window manager on most Linux desktops: the hints name Ctrl there.
#if JUCE_LINUX
    EXPECT_EQ (key, "Strg");
#endif
    // The handle tooltip and the empty-plot hint carry the same modifier hint as the status line.
    EXPECT_TRUE (handleTooltip().contains (key + " ziehen: Dynamik"));
    EXPECT_TRUE (emptyHint().contains (key + " ziehen: Dynamik"));
    // The pointer's frequency and its gain to one decimal, 2.94 → 2.9, without a plus sign, then
    // the double-click hint.
    EXPECT_EQ (plotTooltip (1000.0f, 2.94f), u ("1.00 kHz \xc2\xb7 2.9 dB \xc2\xb7 Doppelklick: Band setzen"));
}
