// Pure layout and text rules of the editor, without painting.

#include "ui/editor/CanvasScale.h"
#include "ui/widgets/BrannvikLookAndFeel.h"
#include "ui/widgets/Painters.h"
#include "ui/widgets/Segmented.h"

#include <gtest/gtest.h>

// The scale is the smaller of width / 1100 and height / 760, and zero when either side is zero or
// negative. 2200 × 760 gives 2.0 and 1.0, so 1.0.
TEST (CanvasScale, FollowsTheNarrowerSideAndIsZeroWithoutArea)
{
    struct Case { int w, h; float scale; };
    const Case cases[] = {
        { 1100, 760, 1.0f }, { 1650, 1140, 1.5f }, { 825, 570, 0.75f }, { 2200, 1520, 2.0f },
        { 2200, 760, 1.0f },  // a host that ignores the aspect ratio: the height decides, nothing is clipped
        { 1100, 1520, 1.0f }, { 0, 760, 0.0f }, { 1100, 0, 0.0f }, { -5, 760, 0.0f },
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (ui::canvas::scaleForWindow (c.w, c.h), c.scale) << c.w << " x " << c.h;
}

TEST (SliderLayout, TextBoxAtTheRightOfHorizontalSlidersAndAlongTheBottomOfEverythingElse)
{
    // Vertical sliders keep an 18-pixel text box at the bottom; 100 high puts it at y 82.
    // Horizontal ones keep 64 pixels at the right; 200 wide puts it at x 136. When there is less
    // room than that, the box takes everything and the slider gets zero size.
    struct Case { bool horizontal; int w, h; juce::Rectangle<int> textBox, slider; };
    const Case cases[] = {
        { false, 40, 100, { 0, 82, 40, 18 }, { 0, 0, 40, 82 } },
        { false, 88, 10, { 0, 0, 88, 10 }, { 0, 0, 88, 0 } },
        { true, 200, 24, { 136, 0, 64, 24 }, { 0, 0, 136, 24 } },
        { true, 50, 24, { 0, 0, 50, 24 }, { 0, 0, 0, 24 } }, // no room left for the track
    };

    for (const auto& c : cases)
    {
        const auto layout = ui::computeSliderLayout (c.horizontal, c.w, c.h);
        EXPECT_EQ (layout.textBoxBounds, c.textBox) << c.w << " x " << c.h;
        EXPECT_EQ (layout.sliderBounds, c.slider) << c.w << " x " << c.h;
    }
}

TEST (SliderLayout, OnlySymmetricRangesAroundZeroGrowFromTheTop)
{
    // Only a range whose minimum is the negative of its maximum counts; −12…6 and −48…0 do not.
    EXPECT_TRUE (ui::isBipolarRange (-12.0, 12.0));
    EXPECT_TRUE (ui::isBipolarRange (-24.0, 24.0));
    EXPECT_FALSE (ui::isBipolarRange (-48.0, 0.0));
    EXPECT_FALSE (ui::isBipolarRange (0.0, 100.0));
    EXPECT_FALSE (ui::isBipolarRange (-12.0, 6.0));
}

TEST (SegmentedLayout, ButtonsFillTheWidthWithoutGaps)
{
    struct Case { int width, count; std::vector<int> widths; };
    // The widths match boundaries at i * width / count rounded down. For 233 across 4 that gives
    // 0, 58, 116, 174, 233, so the last button takes the remainder.
    const Case cases[] = {
        { 232, 4, { 58, 58, 58, 58 } },
        { 233, 4, { 58, 58, 58, 59 } },
        { 100, 3, { 33, 33, 34 } },
        { 0, 2, { 0, 0 } },
    };

    for (const auto& c : cases)
    {
        int x = 0;

        for (int i = 0; i < c.count; ++i)
        {
            const auto span = ui::segmentSpan (i, c.count, c.width);
            EXPECT_EQ (span.getStart(), x) << c.width << " / " << i;
            EXPECT_EQ (span.getLength(), c.widths[(size_t) i]) << c.width << " / " << i;
            // Each span must start where the previous one ended, so any gap or overlap fails.
            x = span.getEnd();
        }

        EXPECT_EQ (x, c.width);
    }
}

TEST (FormatFrequency, TwoDecimalsBelowTenKilohertzOneAboveWholeHertzBelowOne)
{
    struct Case { float hz; const char* text; };
    // Rounding comes before the unit is chosen: 999.6 rounds to 1000 and shows as kHz, while 999.4
    // stays in Hz.
    const Case cases[] = {
        { 440.0f, "440 Hz" }, { 20.0f, "20 Hz" }, { 999.4f, "999 Hz" }, { 1000.0f, "1.00 kHz" }, { 2500.0f, "2.50 kHz" },
        { 9990.0f, "9.99 kHz" }, { 10000.0f, "10.0 kHz" }, { 12000.0f, "12.0 kHz" }, { 20000.0f, "20.0 kHz" },
        // Just below a unit or decimal step, as parameter values come back from their 0…1 range.
        { 999.99994f, "1.00 kHz" }, { 999.6f, "1.00 kHz" }, { 9999.99f, "10.0 kHz" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (ui::formatFrequency (c.hz), c.text) << c.hz;
}

TEST (FrequencyGrid, LinesOnEveryMultipleAndLabelsOnOneTwoFiveAboveTheLowEdge)
{
    const auto lines = ui::frequencyGridLines (20.0, 20000.0);

    std::vector<double> expectedLines;
    // The expected lines are every multiple from 20 up to 9000, then 10000 and 20000. Only 100,
    // 1000 and 10000 are decade lines.
    for (double decade : { 10.0, 100.0, 1000.0 })
        for (int m = 1; m <= 9; ++m)
            if (m * decade >= 20.0)
                expectedLines.push_back (m * decade);
    expectedLines.push_back (10000.0);
    expectedLines.push_back (20000.0);

    ASSERT_EQ (lines.size(), expectedLines.size());

    juce::StringArray labels;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        EXPECT_DOUBLE_EQ (lines[i].frequency, expectedLines[i]);
        EXPECT_EQ (lines[i].decade, lines[i].frequency == 100.0 || lines[i].frequency == 1000.0 || lines[i].frequency == 10000.0)
            << lines[i].frequency;

        if (lines[i].label.isNotEmpty())
            labels.add (lines[i].label);
    }

    EXPECT_EQ (labels.joinIntoString (" "), "50 100 200 500 1k 2k 5k 10k 20k");
    // No multiple of ten lies inside 1…10; 30…80 gives 30, 40, 50, 60, 70, 80.
    EXPECT_TRUE (ui::frequencyGridLines (1.0, 10.0).empty());
    EXPECT_EQ (ui::frequencyGridLines (30.0, 80.0).size(), 6u); // 30 … 80
}

TEST (PlotArea, MapsFrequenciesLogarithmically)
{
    // x is left + width × log(f / fmin) / log(fmax / fmin), so 20 Hz maps to 10 and 20000 Hz to
    // 610.
    const ui::PlotArea plot { 10.0f, 0.0f, 600.0f, 100.0f, 20.0, 20000.0 };
    EXPECT_FLOAT_EQ (plot.frequencyToX (20.0), 10.0f);
    EXPECT_FLOAT_EQ (plot.frequencyToX (20000.0), 610.0f);
    EXPECT_NEAR (plot.frequencyToX (632.455532), 310.0f, 1e-3f); // the geometric middle

    // With fmin equal to fmax the log ratio is zero; the left edge comes back instead.
    const ui::PlotArea degenerate { 10.0f, 0.0f, 600.0f, 100.0f, 1000.0, 1000.0 };
    EXPECT_FLOAT_EQ (degenerate.frequencyToX (500.0), 10.0f);
}

TEST (FrequencyGrid, PlotsWithoutWidthOrAxisDrawNothing)
{
    // Zero or negative width, equal limits, or a zero lower frequency must each draw nothing.
    const ui::PlotArea plots[] = {
        { 10.0f, 10.0f, 0.0f, 50.0f, 20.0, 20000.0 },
        { 10.0f, 10.0f, -4.0f, 50.0f, 20.0, 20000.0 },
        { 10.0f, 10.0f, 100.0f, 50.0f, 20.0, 20.0 },
        { 10.0f, 10.0f, 100.0f, 50.0f, 0.0, 20000.0 },
    };

    for (const auto& plot : plots)
    {
        juce::Image image (juce::Image::ARGB, 200, 100, true);
        {
            // The Graphics is scoped so drawing is finished before the pixels are read.
            juce::Graphics g (image);
            ui::drawFrequencyGrid (g, plot);
        }

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << plot.w << " / " << plot.fmin << " at " << x << ", " << y;
    }
}
