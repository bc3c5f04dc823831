#include "ui/panels/CurvePlot.h"

#include <gtest/gtest.h>

#include <cmath>

namespace curve_plot_test
{
namespace
{
    const juce::Rectangle<float> editorPlot { 0.0f, 0.0f, 856.0f, 330.0f };

    /** The level a point of the plot stands for: the inverse of curveLevelY without clamping. */
    float levelOf (const ui::PlotArea& p, float y) { return (p.y + p.h * 0.5f - y) / (p.h * 0.5f) * ui::curvePlotRangeDb; }
} // namespace

TEST (CurvePlot, AreaAndAxesMeetTheirEnds)
{
    const auto p = ui::curvePlotArea (editorPlot);
    EXPECT_FLOAT_EQ (p.x, 1.0f);
    EXPECT_FLOAT_EQ (p.y, 27.0f);
    EXPECT_FLOAT_EQ (p.w, 816.0f);
    EXPECT_FLOAT_EQ (p.h, 282.0f);

    EXPECT_NEAR (p.frequencyToX (20.0), p.x, 1e-3);
    EXPECT_NEAR (p.frequencyToX (20000.0), p.x + p.w, 1e-3);
    EXPECT_NEAR (p.frequencyToX (632.456), p.x + p.w * 0.5f, 1e-2) << "the geometric middle of the axis";

    for (double f : { 20.0, 63.0, 1000.0, 12345.0, 20000.0 })
        EXPECT_NEAR (ui::curveFrequencyAt (p, p.frequencyToX (f)), f, f * 1e-5);

    // Bounds too small for the margins give an empty area, never a negative one.
    const auto tiny = ui::curvePlotArea ({ 0.0f, 0.0f, 30.0f, 40.0f });
    EXPECT_EQ (tiny.w, 0.0f);
    EXPECT_EQ (tiny.h, 0.0f);
    EXPECT_EQ (ui::curveFrequencyAt (tiny, 10.0f), 20.0);
}

TEST (CurvePlot, LevelsMapAroundTheMiddleAndStayInside)
{
    const auto p = ui::curvePlotArea (editorPlot);
    const float mid = p.y + p.h * 0.5f;

    struct Case { float db, inset, y; };
    const Case cases[] = {
        { 0.0f, 0.0f, mid },
        { 6.0f, 0.0f, mid - p.h * 0.25f },
        { -12.0f, 0.0f, p.y + p.h },
        { 12.0f, 1.0f, p.y + 1.0f },           // the edge itself lies outside the inset
        { 30.0f, 0.0f, p.y },                  // cut at the top
        { -30.0f, 1.0f, p.y + p.h - 1.0f },    // cut at the bottom
        { std::nanf (""), 1.0f, mid },
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (ui::curveLevelY (p, c.db, c.inset), c.y) << c.db << " dB, inset " << c.inset;
}

TEST (CurvePlot, BellCurveFollowsTheDesignedBells)
{
    const auto p = ui::curvePlotArea (editorPlot);

    // No bells and bells at 0 dB are flat: a band with no gain leaves no trace.
    for (const auto& bells : { std::vector<ui::CurveBell> {}, std::vector<ui::CurveBell> { { 125.0, 0.0f }, { 4000.0, 0.0f } } })
    {
        const auto points = ui::bellCurvePoints (p, bells, 1.0, 48000.0, 0.0f);
        ASSERT_EQ (points.size(), 273u) << "every 3 px from 1 to 817";
        EXPECT_FLOAT_EQ (points.front().x, p.x);
        for (const auto& point : points)
            EXPECT_NEAR (point.y, p.y + p.h * 0.5f, 1e-3);
    }

    // One +6 dB bell at 1 kHz: its peak is +6 dB where it sits and it fades to nothing at 20 Hz;
    // two bells multiply, so their levels add.
    const auto one = ui::bellCurvePoints (p, { { 1000.0, 6.0f } }, 1.0, 48000.0, 0.0f);
    const auto two = ui::bellCurvePoints (p, { { 1000.0, 6.0f }, { 1000.0, -2.0f } }, 1.0, 48000.0, 0.0f);
    float peak = -100.0f;
    size_t peakIndex = 0;
    for (size_t i = 0; i < one.size(); ++i)
        if (levelOf (p, one[i].y) > peak)
            peak = levelOf (p, one[(peakIndex = i)].y);

    EXPECT_NEAR (peak, 6.0f, 0.05f);
    EXPECT_NEAR (ui::curveFrequencyAt (p, one[peakIndex].x), 1000.0, 40.0);
    EXPECT_NEAR (levelOf (p, one.front().y), 0.0f, 0.05f);
    EXPECT_NEAR (levelOf (p, two[peakIndex].y), 4.0f, 0.05f);

    // A bell whose centre lies above 0.45 · fs sits at 0.45 · fs instead.
    const auto high = ui::bellCurvePoints (p, { { 20000.0, 6.0f } }, 1.0, 16000.0, 0.0f);
    float highPeak = -100.0f;
    double highPeakHz = 0.0;
    for (const auto& point : high)
        if (levelOf (p, point.y) > highPeak)
        {
            highPeak = levelOf (p, point.y);
            highPeakHz = ui::curveFrequencyAt (p, point.x);
        }
    EXPECT_NEAR (highPeak, 6.0f, 0.15f) << "the bell is steep so close to half the rate; the 3 px steps miss its top";
    EXPECT_NEAR (highPeakHz, 7200.0, 300.0);

    EXPECT_TRUE (ui::bellCurvePoints (ui::curvePlotArea ({ 0, 0, 20, 20 }), { { 1000.0, 6.0f } }, 1.0, 48000.0, 0.0f).empty());
}

TEST (CurvePlot, BandCurveIsNormalisedAndSkipsBandsWithoutEnergy)
{
    const auto p = ui::curvePlotArea (editorPlot);

    BandCurve flat;
    flat.fill (-23.0f);
    const auto flatPoints = ui::bandCurvePoints (p, flat);
    ASSERT_EQ (flatPoints.size(), (size_t) bandCurveSize);
    for (const auto& point : flatPoints)
        EXPECT_FLOAT_EQ (point.y, p.y + p.h * 0.5f) << "a flat curve lies on the 0 dB line once normalised";
    EXPECT_NEAR (flatPoints.front().x, p.frequencyToX (bandCentreHz (0)), 1e-3);

    // Band 3 without energy and band 28 not a number leave gaps that the line joins across.
    auto gaps = flat;
    gaps[3] = -120.0f;
    gaps[28] = std::nanf ("");
    gaps[10] = -17.0f; // outside the midrange mean: 6 dB above the rest
    const auto points = ui::bandCurvePoints (p, gaps);
    ASSERT_EQ (points.size(), (size_t) bandCurveSize - 2);
    EXPECT_NEAR (points[2].x, p.frequencyToX (bandCentreHz (2)), 1e-3);
    EXPECT_NEAR (points[3].x, p.frequencyToX (bandCentreHz (4)), 1e-3);
    EXPECT_NEAR (levelOf (p, points[9].y), 6.0f, 1e-3) << "band 10";
    EXPECT_NEAR (points.back().x, p.frequencyToX (bandCentreHz (30)), 1e-3);
}
} // namespace curve_plot_test
