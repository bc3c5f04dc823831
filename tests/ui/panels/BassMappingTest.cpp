/*
 * Tests the pure mapping helpers behind the bass panel: the plot area and its logarithmic 15 Hz to
 * 2000 Hz axis, which border a press grabs, how the activity readout eases and reads, the activity
 * bar's geometry, and the band the tint shows. Each test runs a table of cases against worked
 * numbers, with no component or processor involved.
 */
#include "ui/panels/BassMapping.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    // The editor's plot bounds; plotArea insets them by 1 px at the top and sides and keeps 854 ×
    // 308 of the 856 × 330.
    const juce::Rectangle<float> editorPlot { 0.0f, 0.0f, 856.0f, 330.0f };
}

TEST (BassMapping, AxisMeetsItsEndsBothWays)
{
    const auto p = bass::plotArea (editorPlot);
    EXPECT_FLOAT_EQ (p.x, 1.0f);
    EXPECT_FLOAT_EQ (p.y, 1.0f);
    EXPECT_FLOAT_EQ (p.w, 854.0f);
    EXPECT_FLOAT_EQ (p.h, 308.0f);

    // The axis ends land on the inset edges: 15 Hz at x = 1 and 2000 Hz at x = 1 + 854 = 855, and
    // frequencyAt inverts frequencyToX there and for inner frequencies.
    EXPECT_NEAR (p.frequencyToX (15.0), 1.0f, 1e-3);
    EXPECT_NEAR (p.frequencyToX (2000.0), 855.0f, 1e-3);
    EXPECT_NEAR (bass::frequencyAt (p, 1.0f), 15.0, 1e-9);
    EXPECT_NEAR (bass::frequencyAt (p, 855.0f), 2000.0, 1e-6);

    for (double f : { 20.0, 60.0, 120.0, 500.0 })
        EXPECT_NEAR (bass::frequencyAt (p, p.frequencyToX (f)), f, f * 1e-5);

    // A 2 × 2 bounds leaves no axis width, and frequencyAt then returns the lower end, 15 Hz,
    // instead of dividing by zero.
    EXPECT_EQ (bass::frequencyAt (bass::plotArea ({ 0, 0, 2, 2 }), 5.0f), 15.0) << "no width, no division by zero";
}

TEST (BassMapping, PressGrabsTheNearBorderTheLowerFirst)
{
    const auto p = bass::plotArea (editorPlot);
    const float lo = 60.0f, hi = 120.0f;
    const float xLo = p.frequencyToX (lo), xHi = p.frequencyToX (hi);
    // About 120 px lie between 60 and 120 Hz on this axis, so the midpoint is far outside the grab
    // radius of either border.
    const float between = (xLo + xHi) * 0.5f;

    // The grab radius is strictly under 8 px, the lower border wins when both are in reach, and
    // the press must lie in the editor bounds with their top and left edges inside and their
    // bottom and right edges outside.
    struct Case { juce::Point<float> at; float lo, hi; bass::Border expected; const char* what; };
    const Case cases[] = {
        { { xLo + 7.9f, 100.0f }, lo, hi, bass::lower, "within 8 px of the lower border" },
        { { xHi - 7.9f, 100.0f }, lo, hi, bass::upper, "within 8 px of the upper border" },
        { { xLo + 8.0f, 100.0f }, lo, hi, bass::none, "8 px off is too far" },
        { { between, 100.0f }, lo, hi, bass::none, "between the borders" },
        { { p.frequencyToX (62.0f), 100.0f }, 60.0f, 64.0f, bass::lower, "near both: the lower one wins" },
        { { p.frequencyToX (62.0f), 0.0f }, 60.0f, 64.0f, bass::lower, "the top edge belongs to the plot" },
        { { p.frequencyToX (62.0f), 330.0f }, 60.0f, 64.0f, bass::none, "the bottom edge does not" },
        { { 856.0f, 100.0f }, 1990.0f, 2000.0f, bass::none, "nor the right edge" },
        { { 0.0f, 100.0f }, 15.0f, 120.0f, bass::lower, "the left edge does" },
        { { xLo, -1.0f }, lo, hi, bass::none, "above the plot" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (bass::pickBorder (editorPlot, p, c.at, c.lo, c.hi), c.expected) << c.what;
}

TEST (BassMapping, ActivityEasesAndReads)
{
    // −3 dB, then nothing new: it decays by 0.85 per tick; a larger magnitude replaces it at once,
    // a smaller one does not; a module switched off shows nothing.
    struct Step { float published; bool on; float shown; };
    // A published value replaces the shown one only when its magnitude exceeds the shown value
    // before decay; otherwise the shown value is multiplied by 0.85. So −3.9 after 4.0 gives 4.0 ×
    // 0.85 = 3.4, since 3.9 is compared with 4.0, not with 3.4.
    const Step steps[] = {
        { -3.0f, true, -3.0f }, { 0.0f, true, -2.55f }, { 0.0f, true, -2.1675f }, { 1.0f, true, -1.842375f },
        { 4.0f, true, 4.0f }, { -3.9f, true, 3.4f }, { 6.0f, false, 0.0f }, { 0.0f, true, 0.0f },
    };

    // Carried from step to step, as the panel carries its activity field between refreshes.
    float shown = 0.0f;
    for (const auto& step : steps)
    {
        shown = bass::nextActivity (shown, step.published, step.on);
        EXPECT_NEAR (shown, step.shown, 1e-5) << step.published;
    }

    struct Text { float db; const char* text; };
    // One decimal with a plus sign for positive values; anything that rounds to zero, including
    // −0.01, reads "0.0 dB" without a sign.
    const Text texts[] = { { 1.5f, "+1.5 dB" }, { 0.06f, "+0.1 dB" }, { 0.0f, "0.0 dB" },  { 0.04f, "0.0 dB" },
                           { -0.01f, "0.0 dB" }, { -3.0f, "-3.0 dB" }, { -12.34f, "-12.3 dB" } };
    for (const auto& t : texts)
        EXPECT_EQ (bass::activityText (t.db), t.text) << t.db;

    const auto p = bass::plotArea (editorPlot);
    const float mid = p.y + p.h * 0.5f;
    // The bar is centred between the two border x positions, 32 px wide, rises from the plot
    // middle for positive levels and falls for negative ones; 9 dB fills 40 % of the plot height
    // and larger levels are clamped there.
    const auto up = bass::activityBar (p, 100.0f, 300.0f, 9.0f);
    EXPECT_FLOAT_EQ (up.getCentreX(), 200.0f);
    EXPECT_FLOAT_EQ (up.getWidth(), 32.0f);
    EXPECT_FLOAT_EQ (up.getBottom(), mid);
    EXPECT_FLOAT_EQ (up.getHeight(), 0.4f * p.h);
    const auto down = bass::activityBar (p, 100.0f, 300.0f, -20.0f);
    EXPECT_FLOAT_EQ (down.getY(), mid);
    EXPECT_FLOAT_EQ (down.getHeight(), 0.4f * p.h) << "beyond ±9 dB the bar stops at 40 %";
    EXPECT_FLOAT_EQ (bass::activityBar (p, 100.0f, 300.0f, 0.0f).getHeight(), 0.0f);
}

TEST (BassMapping, TintedBandIsTheOneTheAudioPathSplits)
{
    struct Case { float lo, hi; double rate; float low, high; const char* what; };
    // Every case fits low = min (lo, 0.8 · hi) and high = max (hi, 1.25 · lo), with high capped at
    // 0.45 · fs: for 100 and 110 Hz that is 88 and 125 Hz; at 300 Hz the cap is 135 Hz.
    const Case cases[] = {
        { 30.0f, 120.0f, 48000.0, 30.0f, 120.0f, "apart: the borders themselves" },
        { 100.0f, 100.0f, 48000.0, 80.0f, 125.0f, "equal: widened to 0.8 and 1.25 times" },
        { 100.0f, 110.0f, 48000.0, 88.0f, 125.0f, "close: both moved" },
        { 200.0f, 50.0f, 48000.0, 40.0f, 250.0f, "crossed: the band spans both" },
        { 100.0f, 200.0f, 300.0, 100.0f, 135.0f, "the upper split stays below 0.45 · fs" },
    };

    for (const auto& c : cases)
    {
        const auto band = bass::effectiveBand (c.lo, c.hi, c.rate);
        EXPECT_NEAR (band.getStart(), c.low, 1e-3) << c.what;
        EXPECT_NEAR (band.getEnd(), c.high, 1e-3) << c.what;
    }
}
