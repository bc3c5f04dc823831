#include "ui/panels/MatchHintPlacement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

namespace
{
    using Curve = std::vector<juce::Point<float>>;

    // The Match panel's plot at the editor's size and a block of the instructions' size at their place.
    const ui::PlotArea plot { 1.0f, 27.0f, 816.0f, 282.0f };
    const juce::Rectangle<float> preferred (239.0f, 133.9f, 340.0f, 48.0f);
    const float top = plot.y + 1.0f, bottom = plot.y + plot.h - 1.0f, middle = plot.y + 0.5f * plot.h;

    float xOf (double hz) { return plot.frequencyToX (hz); }

    Curve flatAt (float y) { return { { plot.x, y }, { plot.x + plot.w, y } }; }

    /** Whether any segment of the curves comes nearer the block than the distance. */
    bool comesNear (const juce::Rectangle<float>& block, const std::vector<Curve>& curves, float distance)
    {
        const auto grown = block.expanded (distance);

        for (const auto& curve : curves)
            for (size_t i = 1; i < curve.size(); ++i)
                if (grown.intersects (juce::Line<float> (curve[i - 1], curve[i])))
                    return true;

        return false;
    }
} // namespace

TEST (MatchHintPlacement, TheBlockGoesToTheNearestPlaceEveryCurveLeavesFree)
{
    // Shapes of reference curves as the plot draws them: a point per third-octave band with energy.
    const Curve sine330 { { plot.x, bottom }, { xOf (250.0), bottom }, { xOf (315.0), top }, { xOf (400.0), bottom }, { plot.x + plot.w, bottom } };
    const Curve darkNoise { { plot.x, middle }, { xOf (700.0), middle }, { xOf (2000.0), bottom }, { plot.x + plot.w, bottom } };
    const Curve music { { plot.x, 95.0f }, { xOf (100.0), 140.0f }, { xOf (1000.0), middle }, { xOf (5000.0), 205.0f }, { plot.x + plot.w, bottom } };
    const Curve whiteNoise { { plot.x, bottom }, { plot.x + plot.w, top } };
    Curve zigzag; // up and down the whole height every 12 px: no room anywhere
    for (float x = plot.x; x <= plot.x + plot.w; x += 12.0f)
        zigzag.push_back ({ x, zigzag.size() % 2 == 0 ? top : bottom });

    struct Case
    {
        const char* name;
        std::vector<Curve> curves;
        bool clear;
        std::optional<juce::Point<float>> expected; // the block's place where only one is right
    };

    const auto at = [] (float x, float y) { return std::optional<juce::Point<float>> ({ x, y }); };
    const float x = preferred.getX(), y = preferred.getY();

    const Case cases[] = {
        { "no curve", {}, true, at (x, y) },
        { "curves clear of the block", { flatAt (y - 30.0f), flatAt (y + 78.0f) }, true, at (x, y) },
        { "a curve beside it, however high", { { { plot.x, top }, { x - 10.0f, bottom } } }, true, at (x, y) },
        // 6 px of clearance: down to 7 px below the line is nearer than up to 55 px above it.
        { "a flat curve through its upper part", { flatAt (y + 10.0f) }, true, at (x, y + 17.0f) },
        { "a flat curve through its lower part", { flatAt (y + 40.0f) }, true, at (x, y + 40.0f - 6.0f - 48.0f - 1.0f) },
        // Crossing the whole height: the block moves sideways, to the first left tried past the line
        // and its clearance (lefts are tried every 2 px from the plot's left edge).
        { "a curve crossing the whole height", { { { x + 5.0f, top }, { x + 5.0f, bottom } } }, true, at (x + 12.0f, y) },
        // Flat up to 700 Hz on the 0 dB line, which crosses the block: it goes up above the line.
        { "pink noise low-passed at 700 Hz", { darkNoise }, true, at (x, middle - 6.0f - 48.0f - 1.0f) },
        { "a 330 Hz sine", { sine330 }, true, {} },
        { "music falling towards the highs", { music }, true, {} },
        { "white noise rising across the plot", { whiteNoise }, true, {} },
        { "reference and source together", { music, darkNoise }, true, {} },
        { "curves leaving no room", { zigzag }, false, at (x, y) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto place = match::placeInstructions (plot, preferred, c.curves);

        EXPECT_EQ (place.clear, c.clear);
        EXPECT_EQ (place.block.getWidth(), preferred.getWidth());
        EXPECT_EQ (place.block.getHeight(), preferred.getHeight());

        if (c.expected.has_value())
        {
            EXPECT_NEAR (place.block.getX(), c.expected->x, 1.0f);
            EXPECT_NEAR (place.block.getY(), c.expected->y, 1.0f);
        }

        if (c.clear)
        {
            EXPECT_FALSE (comesNear (place.block, c.curves, 5.5f)) << place.block.toString();
            EXPECT_TRUE (juce::Rectangle<float> (plot.x, plot.y, plot.w, plot.h).contains (place.block)) << place.block.toString();
        }
    }
}

TEST (MatchHintPlacement, NoPlaceNearerThanTheOneChosenIsFree)
{
    // For curves of each kind, every place on a 4 px raster that is free lies at least as far from
    // the preferred one as the chosen place (up to the 2 px raster of the search across).
    const std::vector<std::vector<Curve>> shapes {
        { { { plot.x, middle }, { xOf (700.0), middle }, { xOf (2000.0), bottom }, { plot.x + plot.w, bottom } } },
        { { { plot.x, bottom }, { xOf (250.0), bottom }, { xOf (315.0), top }, { xOf (400.0), bottom }, { plot.x + plot.w, bottom } } },
        { { { plot.x, bottom }, { plot.x + plot.w, top } } },
    };

    for (size_t s = 0; s < shapes.size(); ++s)
    {
        SCOPED_TRACE ("shape " + std::to_string (s));
        const auto place = match::placeInstructions (plot, preferred, shapes[s]);
        ASSERT_TRUE (place.clear);
        const float chosen = place.block.getPosition().getDistanceFrom (preferred.getPosition());

        for (float left = plot.x; left + preferred.getWidth() <= plot.x + plot.w; left += 4.0f)
            for (float t = plot.y; t + preferred.getHeight() <= plot.y + plot.h; t += 4.0f)
            {
                const auto block = preferred.withPosition (left, t);

                if (! comesNear (block, shapes[s], 6.0f))
                {
                    EXPECT_GE (block.getPosition().getDistanceFrom (preferred.getPosition()), chosen - 2.5f) << block.toString();
                }
            }
    }
}
