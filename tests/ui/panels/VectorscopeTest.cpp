#include "ui/EditorHarness.h"
#include "ui/panels/Vectorscope.h"
#include "ui/widgets/Palette.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    float distance (juce::Point<float> a, juce::Point<float> b) { return a.getDistanceFrom (b); }
} // namespace

TEST (Vectorscope, EachChannelLiesOnTheDiagonalCarryingItsLabel)
{
    const juce::Point<float> centre (65.0f, 65.0f);
    const float k = 40.0f;
    const struct
    {
        float left, right;
        juce::Point<float> expected;
    } cases[] = {
        { 1.0f, 0.0f, { 25.0f, 25.0f } },   // left only: up and to the left, towards "L"
        { 0.0f, 1.0f, { 105.0f, 25.0f } },  // right only: up and to the right, towards "R"
        { 0.5f, 0.5f, { 65.0f, 25.0f } },   // mono: straight up the M axis
        { -0.5f, -0.5f, { 65.0f, 105.0f } },
        { 0.5f, -0.5f, { 25.0f, 65.0f } },  // pure side
        { 0.0f, 0.0f, { 65.0f, 65.0f } },
    };

    for (const auto& c : cases)
    {
        const auto dot = ui::vectorscopeDot (c.left, c.right, centre, k);
        EXPECT_FLOAT_EQ (dot.x, c.expected.x) << c.left << " " << c.right;
        EXPECT_FLOAT_EQ (dot.y, c.expected.y) << c.left << " " << c.right;
    }
}

TEST (Vectorscope, ScaleFollowsThePeakAboveTheSilenceFloor)
{
    const float r = 0.45f * 130.0f;
    const struct
    {
        float leftPeak, rightPeak, peak;
    } cases[] = {
        { 0.0f, 0.0f, 0.05f },   // silence: the floor, dots stay at the centre
        { 0.01f, -0.02f, 0.05f }, // faint noise is not blown up
        { 0.5f, 0.2f, 0.5f },
        { 0.1f, -0.8f, 0.8f },
    };

    for (const auto& c : cases)
    {
        std::vector<float> left (2048, 0.0f), right (2048, 0.0f);
        left[100] = c.leftPeak;
        right[7] = c.rightPeak;
        const float k = ui::vectorscopeScale (left, right, r);
        EXPECT_FLOAT_EQ (k, r / (2.0f * c.peak)) << c.leftPeak;

        // Mono at the peak reaches the edge; every other pair within the peak stays inside it.
        const juce::Point<float> centre (65.0f, 65.0f);
        EXPECT_NEAR (distance (ui::vectorscopeDot (c.peak, c.peak, centre, k), centre), r, 0.01f);
        EXPECT_NEAR (distance (ui::vectorscopeDot (c.peak, 0.0f, centre, k), centre), r * 0.7071f, 0.01f);

        for (const float other : { -c.peak, -0.5f * c.peak, 0.0f, 0.5f * c.peak })
            EXPECT_LE (distance (ui::vectorscopeDot (c.peak, other, centre, k), centre), r + 0.01f) << c.peak << " / " << other;
    }

    std::vector<float> quiet (2048, 0.002f);
    const juce::Point<float> centre (65.0f, 65.0f);
    const float k = ui::vectorscopeScale (quiet, quiet, r);
    EXPECT_LT (distance (ui::vectorscopeDot (0.002f, 0.0f, centre, k), centre), 0.05f * r);
}

TEST (Vectorscope, ShowsTheNewestPairsOfTheRingWithLeftOnTheLDiagonal)
{
    ScopedHome home;
    GlanzwerkProcessor processor;
    Vectorscope scope (processor);
    scope.setSize (130, 130);

    // 3000 pairs of a left-only sine: more than the window holds, so only the newest 2048 stay.
    std::vector<float> left (3000), right (3000, 0.0f);
    for (size_t i = 0; i < left.size(); ++i)
        left[i] = 0.8f * std::sin (0.05f * (float) i);
    left.back() = 0.25f;

    ASSERT_EQ (processor.vectorscopeFifo.push (left.data(), right.data(), (int) left.size()), 3000);
    scope.refresh();
    EXPECT_EQ (scope.left.size(), 2048u);
    EXPECT_FLOAT_EQ (scope.left.back(), 0.25f);
    EXPECT_FLOAT_EQ (scope.left.front(), left[3000 - 2048]);
    EXPECT_EQ (processor.vectorscopeFifo.readIndex.load(), processor.vectorscopeFifo.writeIndex.load());

    const auto image = ui_test::renderAndSave (scope, "vectorscope-left-only");

    // Dots on the upper-left diagonal (labelled L), none on the upper-right one away from the centre.
    auto brightness = [&image] (int x, int y)
    {
        float most = 0.0f;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                most = juce::jmax (most, image.getPixelAt (x + dx, y + dy).getBrightness());
        return most;
    };

    // Brighter than the grid's own diagonal lines can be.
    const float gridLine = ui::colours::border.getBrightness() + 0.1f;
    int onLeft = 0, onRight = 0;
    for (int d = 6; d <= 28; d += 2) // the peak lies 0.71 · r out: 29 px on each axis
    {
        onLeft += brightness (65 - d, 65 - d) > gridLine ? 1 : 0;
        onRight += brightness (65 + d, 65 - d) > gridLine ? 1 : 0;
    }
    EXPECT_GE (onLeft, 10);
    EXPECT_EQ (onRight, 0);
}

TEST (Vectorscope, FullScaleMonoReachesTheEdgeWithoutRunningOffIt)
{
    ScopedHome home;
    GlanzwerkProcessor processor;
    Vectorscope scope (processor);
    scope.setSize (130, 130);

    std::vector<float> mono (2048);
    for (size_t i = 0; i < mono.size(); ++i)
        mono[i] = std::sin (0.05f * (float) i);
    mono[100] = 1.0f;
    mono[200] = -1.0f;

    ASSERT_EQ (processor.vectorscopeFifo.push (mono.data(), mono.data(), (int) mono.size()), 2048);
    scope.refresh();
    const auto image = ui_test::renderAndSave (scope, "vectorscope-full-scale-mono");

    // r = 58.5: the peaks' dots sit at y = 6.5 and 123.5 on the M axis, inside the outline.
    const float gridLine = ui::colours::border.getBrightness() + 0.1f;
    auto brightestAround = [&image] (int y)
    {
        float most = 0.0f;
        for (int x = 64; x <= 67; ++x)
            most = juce::jmax (most, image.getPixelAt (x, y).getBrightness());
        return most;
    };

    EXPECT_GT (brightestAround (7), gridLine);
    EXPECT_GT (brightestAround (123), gridLine);
    EXPECT_GT (brightestAround (35), gridLine); // the dots run the whole axis between
    EXPECT_LT (brightestAround (126), gridLine); // nothing below the lowest dot
}
