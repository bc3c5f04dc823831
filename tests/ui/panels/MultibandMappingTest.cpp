/*
 * Tests the multiband panel's mapping between parameters, audio splits and screen. Requested
 * crossover frequencies are first turned into the effective splits the audio uses, and those
 * splits then drive hit-testing, dragging and the band-range texts. The file also covers the fixed
 * column and knob layout, and the readout smoothing and formatting each module type uses.
 */
#include "ui/panels/MultibandMapping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace ui::multiband;

namespace
{
    // A helper that builds effective splits for a band count from three requested frequencies, at
    // 48 kHz unless told otherwise.
    Splits splitsOf (int bands, float a, float b, float c, double sampleRate = 48000.0)
    {
        const float requested[] = { a, b, c };
        return effectiveSplits ((float) bands, requested, sampleRate);
    }
} // namespace

TEST (MultibandMapping, SplitsSitWhereTheAudioPathPutsThem)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float requested[3];
        double sampleRate;
        float expected[3];
    } cases[] = {
        { { 120.0f, 1000.0f, 6000.0f }, 48000.0, { 120.0f, 1000.0f, 6000.0f } },
        { { 5000.0f, 1000.0f, 6000.0f }, 48000.0, { 5000.0f, 5600.0f, 6272.0f } },     // crossed by automation
        { { 10.0f, 21.0f, 100.0f }, 48000.0, { 20.0f, 22.4f, 100.0f } },               // below 20 Hz, too close
        { { 100.0f, 1000.0f, 20000.0f }, 44100.0, { 100.0f, 1000.0f, 19845.0f } },     // above 0.45·fs
        { { nan, 1000.0f, 6000.0f }, 48000.0, { 20.0f, 1000.0f, 6000.0f } },
        { { 120.0f, 1000.0f, 6000.0f }, 0.0, { 120.0f, 1000.0f, 6000.0f } },           // nothing prepared yet
    };

    // Splits are spaced at least 1.12 apart, counted upward from a floor of 20 Hz. So 5000 pushes
    // the next two to 5600 and 6272. A split is clamped to 0.45·fs (19845 Hz at 44.1 kHz), but
    // only once a sample rate is known. NaN falls to the 20 Hz floor.
    for (const auto& c : cases)
    {
        const auto s = effectiveSplits (4.0f, c.requested, c.sampleRate);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR (s.hz[i], c.expected[i], c.expected[i] * 1e-5f) << "split " << i << " of " << c.requested[0];
    }

    // Counts are truncated, not rounded (2.7 gives 2), and kept between 1 and 4. NaN gives 1.
    const struct { float value; int bands; } counts[] = { { 0.0f, 1 }, { 1.0f, 1 }, { 2.7f, 2 }, { 4.0f, 4 }, { 9.0f, 4 }, { nan, 1 } };
    for (const auto& c : counts)
        EXPECT_EQ (clampBandCount (c.value), c.bands) << c.value;
}

TEST (MultibandMapping, CrossoverAtPicksTheFirstLineWithinSevenPixels)
{
    // The plot starts 1 px in and spans 854 px from 20 Hz to 20 kHz on a log scale. So 120 Hz sits
    // at 1 + 854·log(6)/log(1000).
    const auto plot = displayPlot (856, 296);
    EXPECT_FLOAT_EQ (plot.w, 854.0f);
    EXPECT_FLOAT_EQ (plot.h, 274.0f);

    const auto three = splitsOf (3, 120.0f, 1000.0f, 6000.0f);
    const float x120 = plot.frequencyToX (120.0f), x1k = plot.frequencyToX (1000.0f), x6k = plot.frequencyToX (6000.0f);
    EXPECT_NEAR (x120, 1.0f + 854.0f * std::log (6.0f) / std::log (1000.0f), 1e-3f);

    // A press within 6.9 px hits a line and 7.0 px misses. Only bands minus one lines exist, so 6
    // kHz is no line with three bands, and one band has none.
    struct Case
    {
        Splits splits;
        float x;
        int expected;
    } cases[] = {
        { three, x120, 0 },       { three, x120 + 6.9f, 0 }, { three, x120 - 6.9f, 0 },
        { three, x120 + 7.0f, -1 }, { three, x1k, 1 },       { three, x6k, -1 },        // only two crossovers with three bands
        { splitsOf (4, 120.0f, 1000.0f, 6000.0f), x6k, 2 },
        { splitsOf (1, 120.0f, 1000.0f, 6000.0f), x120, -1 }, { splitsOf (1, 120.0f, 1000.0f, 6000.0f), x1k, -1 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (crossoverAt (plot, c.splits, c.x), c.expected) << c.x;

    // Two lines closer than 14 px: a press between them takes the lower one.
    const auto narrow = displayPlot (400, 296);
    const auto close = splitsOf (3, 1000.0f, 1120.0f, 6000.0f);
    const float middle = 0.5f * (narrow.frequencyToX (1000.0f) + narrow.frequencyToX (1120.0f));
    // On a 400 px plot the two lines are under 14 px apart, so their 7 px catch zones overlap, and
    // the first line checked wins.
    EXPECT_LT (narrow.frequencyToX (1120.0f) - narrow.frequencyToX (1000.0f), 14.0f);
    EXPECT_EQ (crossoverAt (narrow, close, middle), 0);

    // f(x) undoes x(f).
    for (float f : { 20.0f, 137.0f, 4321.0f, 20000.0f })
        EXPECT_NEAR (xToFrequency (plot, plot.frequencyToX (f)), f, f * 1e-4f);
}

TEST (MultibandMapping, DragsKeepTheirDistanceAndNeverPassANeighbour)
{
    // A dragged split keeps a ratio of 1.15 to each neighbour: a drag up to 5000 stops at
    // 1000/1.15, and one down to 50 stops at 120·1.15 = 138. The last active split has only 20 kHz
    // above it, and the first has 20 Hz below.
    const struct Case
    {
        Splits splits;
        int index;
        float requested, expected;
    } cases[] = {
        { splitsOf (3, 120.0f, 1000.0f, 6000.0f), 0, 5000.0f, 1000.0f / 1.15f },
        { splitsOf (3, 120.0f, 1000.0f, 6000.0f), 1, 50.0f, 138.0f },
        { splitsOf (3, 120.0f, 1000.0f, 6000.0f), 1, 30000.0f, 20000.0f },        // the last one, up to 20 kHz
        { splitsOf (2, 120.0f, 1000.0f, 6000.0f), 0, 5.0f, 20.0f },
        { splitsOf (2, 120.0f, 1000.0f, 6000.0f), 0, 30000.0f, 20000.0f },
        { splitsOf (2, 120.0f, 1000.0f, 6000.0f), 0, 440.0f, 440.0f },
        // Neighbours already closer than 1.15² (automation): the split goes halfway between them.
        { splitsOf (4, 1000.0f, 1130.0f, 1300.0f), 1, 5000.0f, std::sqrt (1000.0f * 1300.0f) },
        { splitsOf (4, 1000.0f, 1130.0f, 1300.0f), 1, 20.0f, std::sqrt (1000.0f * 1300.0f) },
        // Crossed parameters: dragged where the lines are drawn (5000, 5600, 6272).
        { splitsOf (4, 5000.0f, 1000.0f, 6000.0f), 1, 100.0f, std::sqrt (5000.0f * 6272.0f) },
    };

    // Neighbours closer than 1.15² leave no room, so the split goes to their geometric mean.
    // Crossed parameters use the effective splits, so the neighbours are 5000 and 6272.
    for (const auto& c : cases)
        EXPECT_NEAR (dragTarget (c.splits, c.index, c.requested), c.expected, c.expected * 1e-5f) << c.index << " " << c.requested;

    // Whatever the arrangement and the pointer, a dragged split stays strictly between its neighbours.
    juce::Random random (7);
    // Splits and pointer are random on a log scale, and the pointer may land somewhat below 20 Hz
    // and above 20 kHz. The fixed seed keeps every run alike.
    for (int round = 0; round < 2000; ++round)
    {
        const auto s = splitsOf (4, 20.0f * std::pow (1000.0f, random.nextFloat()), 20.0f * std::pow (1000.0f, random.nextFloat()),
                                 20.0f * std::pow (1000.0f, random.nextFloat()));
        const int index = random.nextInt (3);
        const float f = dragTarget (s, index, 20.0f * std::pow (1000.0f, random.nextFloat() * 1.2f - 0.1f));

        // The first split has no lower neighbour and the last has no upper one, so each bound is
        // checked only where a neighbour exists.
        if (index > 0)
        {
            ASSERT_GT (f, s.hz[index - 1]) << round;
        }
        if (index < 2)
        {
            ASSERT_LT (f, s.hz[index + 1]) << round;
        }
    }
}

TEST (MultibandMapping, BandRangesReadFromTwentyHertzToTwentyKilohertz)
{
    // The outer bands always end at 20 Hz and 20 kHz. kHz values show with three significant
    // digits, and ranges use the effective splits, not the requested ones.
    const struct
    {
        Splits splits;
        int band;
        const char* expected;
    } cases[] = {
        { splitsOf (1, 120.0f, 1000.0f, 6000.0f), 0, "20 Hz \u2013 20.0 kHz" },
        { splitsOf (3, 120.0f, 1000.0f, 6000.0f), 0, "20 Hz \u2013 120 Hz" },
        { splitsOf (3, 120.0f, 1000.0f, 6000.0f), 1, "120 Hz \u2013 1.00 kHz" },
        { splitsOf (3, 120.0f, 1000.0f, 6000.0f), 2, "1.00 kHz \u2013 20.0 kHz" },
        { splitsOf (4, 5000.0f, 1000.0f, 6000.0f), 1, "5.00 kHz \u2013 5.60 kHz" }, // crossed parameters, as the audio splits
    };

    for (const auto& c : cases)
        EXPECT_EQ (bandRangeText (c.splits, c.band), juce::String::fromUTF8 (c.expected)) << c.band;
}

TEST (MultibandMapping, ColumnsAndControlsOfThePanel)
{
    // For an 856 by 574 panel, the side column takes the right 150 px, below the top 306 px.
    EXPECT_EQ (sideBounds (856, 574), juce::Rectangle<int> (706, 306, 150, 268));

    // Band columns are 168 px wide on a 176 px pitch, leaving an 8 px gap between them.
    for (int band = 0; band < 4; ++band)
        EXPECT_EQ (columnBounds (band, 856, 574), juce::Rectangle<int> (176 * band, 306, 168, 268)) << band;

    const auto second = columnBounds (1, 856, 574);
    // Knobs start 6 px in and 28 px below the column top. Five knobs sit three over two, 52 px
    // wide, and the lower row is shifted by half a knob (208 = 182 + 26). Fewer knobs share the
    // 156 px width in one taller row.
    const struct
    {
        int knobs, knob;
        juce::Rectangle<int> expected;
    } knobs[] = {
        // Dynamik: five knobs, three above two, the lower row centred.
        { 5, 0, { 182, 334, 52, 108 } }, { 5, 1, { 234, 334, 52, 108 } }, { 5, 2, { 286, 334, 52, 108 } },
        { 5, 3, { 208, 446, 52, 108 } }, { 5, 4, { 260, 446, 52, 108 } },
        // Imager: two in one taller row; Impact and Exciter: one across the column.
        { 2, 0, { 182, 334, 78, 128 } }, { 2, 1, { 260, 334, 78, 128 } },
        { 1, 0, { 182, 334, 156, 128 } },
    };

    for (const auto& k : knobs)
        EXPECT_EQ (bandKnobBounds (second, k.knobs, k.knob), k.expected) << k.knobs << " " << k.knob;

    // The choice box sits 36 px above the column bottom for one choice, and 32 px higher for two.
    EXPECT_EQ (bandChoiceBounds (second, 1, 0), juce::Rectangle<int> (186, 538, 148, 26));
    EXPECT_EQ (bandChoiceBounds (second, 2, 0), juce::Rectangle<int> (186, 506, 148, 26));
    // A column narrower than the insets still gives the 2 px width shown, not a negative one.
    EXPECT_EQ (bandChoiceBounds (juce::Rectangle<int> (0, 306, 10, 268), 1, 0), juce::Rectangle<int> (10, 538, 2, 26));
}

TEST (MultibandMapping, ReadoutsFollowTheirBandAndFallToZeroWhenOff)
{
    // Gain reduction and impact take a larger magnitude at once and otherwise shrink the shown
    // value by 0.85: -10 becomes -8.5. When their module is off they read 0. Drive and width show
    // the incoming setting even while off, and none keeps the shown value.
    const struct
    {
        Readout readout;
        float shown, incoming;
        bool on;
        float expected;
    } cases[] = {
        { Readout::gainReduction, -3.0f, -10.0f, true, -10.0f }, // deeper: at once
        { Readout::gainReduction, -10.0f, -2.0f, true, -8.5f },  // shallower: falls back by 0.85
        { Readout::gainReduction, -10.0f, 0.0f, true, -8.5f },   // nothing published
        { Readout::gainReduction, -10.0f, -12.0f, false, 0.0f }, // module off
        { Readout::impactGain, 2.0f, -4.0f, true, -4.0f },       // larger magnitude either way
        { Readout::impactGain, 4.0f, 1.0f, true, 3.4f },
        { Readout::impactGain, 4.0f, 6.0f, false, 0.0f },
        { Readout::drive, 10.0f, 45.0f, true, 45.0f },
        { Readout::drive, 10.0f, 45.0f, false, 45.0f },          // a setting, shown while off
        { Readout::width, 10.0f, -30.0f, false, -30.0f },
        { Readout::none, 7.0f, 1.0f, true, 7.0f },
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (nextReadout (c.readout, c.shown, c.incoming, c.on), c.expected) << (int) c.readout << " " << c.shown;

    // The readout kind is chosen from the module id; an id without a readout gives none.
    EXPECT_EQ (readoutFor ("dyn"), Readout::gainReduction);
    EXPECT_EQ (readoutFor ("imp"), Readout::impactGain);
    EXPECT_EQ (readoutFor ("exc"), Readout::drive);
    EXPECT_EQ (readoutFor ("img"), Readout::width);
    EXPECT_EQ (readoutFor ("eq"), Readout::none);

    // Values that round to zero print without a minus sign. Impact and width carry an explicit
    // plus, and drive rounds to whole percent (39.6 gives 40).
    const struct
    {
        Readout readout;
        float value;
        const char* text;
    } texts[] = {
        { Readout::gainReduction, -10.0f, "-10.0 dB" }, { Readout::gainReduction, -0.04f, "0.0 dB" },
        { Readout::gainReduction, 0.0f, "0.0 dB" },     { Readout::impactGain, 2.46f, "+2.5 dB" },
        { Readout::impactGain, -0.02f, "0.0 dB" },      { Readout::impactGain, -3.0f, "-3.0 dB" },
        { Readout::drive, 39.6f, "40 %" },              { Readout::width, 25.0f, "+25 %" },
        { Readout::width, 0.4f, "0 %" },                { Readout::width, -50.0f, "-50 %" },
        { Readout::none, 3.0f, "" },
    };

    for (const auto& t : texts)
        EXPECT_EQ (readoutText (t.readout, t.value), juce::String (t.text)) << t.value;

    // A 10 dB reduction hangs 0.55 · 10/12 of the plot height; more than 12 dB fills 0.55 of it.
    EXPECT_FLOAT_EQ (gainReductionDepth (-10.0f, 274.0f), 0.55f * 10.0f / 12.0f * 274.0f);
    // Depth is 0.55 of the height times the reduction over 12 dB, capped at 12 dB. A positive
    // value, meaning no reduction, gives 0.
    EXPECT_FLOAT_EQ (gainReductionDepth (-30.0f, 274.0f), 0.55f * 274.0f);
    EXPECT_FLOAT_EQ (gainReductionDepth (1.0f, 274.0f), 0.0f);
}
