/*
 * Tests the maximizer's scrolling history and the geometry that maps it into the plot. The ring
 * holds historyLength entries of gain reduction and loudness, read from oldest to newest. Levels
 * and reductions map linearly onto the plot's inner area and are clamped at its edges. The readout
 * smoothing jumps to deeper reductions and eases back toward shallower ones.
 */
#include "ui/panels/MaximizerHistory.h"

#include <gtest/gtest.h>

namespace maximizer_history_test
{
namespace
{
    // The plot size the editor uses, so the expected area and y values below follow from 856 by
    // 330.
    const juce::Rectangle<float> editorPlot { 0.0f, 0.0f, 856.0f, 330.0f };
}

TEST (MaximizerHistory, RingStartsQuietAndWrapsAfterThreeHundred)
{
    maximizer::History history;
    for (int i = 0; i < maximizer::historyLength; ++i)
    {
        EXPECT_EQ (history.reductionAt (i), 0.0f);
        EXPECT_EQ (history.loudnessAt (i), -70.0f);
    }

    // 301 pushes overrun the 300 slots by one, so the write index wraps to 1.
    for (int tick = 1; tick <= 301; ++tick)
        history.push (-(float) tick, (float) tick);

    EXPECT_EQ (history.next, 1);
    EXPECT_EQ (history.reductionAt (0), -2.0f) << "the oldest left is the second written";
    EXPECT_EQ (history.loudnessAt (0), 2.0f);
    EXPECT_EQ (history.reductionAt (298), -300.0f);
    EXPECT_EQ (history.reductionAt (299), -301.0f) << "the newest sits at the right end";
    EXPECT_EQ (history.reduction[0], -301.0f) << "written over slot 0";
}

TEST (MaximizerHistory, AreaLevelsAndReduction)
{
    // The area is inset 14 px left and bottom, 30 px at the top and 54 px at the right. A 50 by 30
    // plot is too small for these insets and gives an empty area.
    const auto a = maximizer::historyArea (editorPlot);
    EXPECT_EQ (a, juce::Rectangle<float> (14.0f, 30.0f, 788.0f, 286.0f));
    EXPECT_EQ (maximizer::historyArea ({ 0, 0, 50, 30 }).getWidth(), 0.0f);
    EXPECT_EQ (maximizer::historyArea ({ 0, 0, 50, 30 }).getHeight(), 0.0f);

    struct Level { float v, y; };
    // Loudness from 0 down to -30 LUFS spans the full 286 px height, so -15 lands halfway at 173.
    // Values outside that range, and NaN, are pinned to the top or bottom edge.
    const Level levels[] = {
        { 0.0f, 30.0f }, { -30.0f, 316.0f }, { -15.0f, 173.0f },
        { -14.0f, 316.0f - 286.0f * 16.0f / 30.0f }, // the streaming line
        { -70.0f, 316.0f }, { 6.0f, 30.0f }, { std::nanf (""), 316.0f },
    };
    for (const auto& l : levels)
        EXPECT_FLOAT_EQ (maximizer::levelY (a, l.v), l.y) << l.v;

    // The 300 entries spread over the 788 px width, with the oldest at the left edge and the
    // newest at the right.
    EXPECT_FLOAT_EQ (maximizer::entryX (a, 0), 14.0f);
    EXPECT_FLOAT_EQ (maximizer::entryX (a, 299), 802.0f);

    struct Reduction { float db, y; };
    // 12 dB of reduction reaches half the height (173). Deeper values stop there.
    const Reduction reductions[] = { { 0.0f, 30.0f }, { -6.0f, 30.0f + 286.0f * 0.25f }, { -12.0f, 173.0f }, { -30.0f, 173.0f } };
    for (const auto& r : reductions)
        EXPECT_FLOAT_EQ (maximizer::reductionY (a, r.db), r.y) << r.db;
}

TEST (MaximizerHistory, ReadoutShowsDeeperAtOnceAndEasesBack)
{
    struct Step { float published, shown; };
    // A shallower value blends 0.9 of the shown value with 0.1 of the published one: -4.86·0.9 +
    // -2·0.1 = -4.574. A deeper value is taken at once.
    const Step steps[] = { { -6.0f, -6.0f }, { 0.0f, -5.4f }, { 0.0f, -4.86f }, { -2.0f, -4.574f }, { -9.0f, -9.0f } };

    float shown = 0.0f;
    for (const auto& s : steps)
    {
        shown = maximizer::nextShownReduction (shown, s.published);
        EXPECT_NEAR (shown, s.shown, 1e-5) << s.published;
    }
}
} // namespace maximizer_history_test
