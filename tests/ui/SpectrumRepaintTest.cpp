// Which areas a view repaints when its spectra's lines move between two ticks.
#include "ui/widgets/SpectrumRepaint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using ui::SpectrumLines;

namespace
{
    const juce::Rectangle<int> view (0, 0, 400, 300);
    constexpr int reach = ui::spectrumLineReach;

    // The areas without the pixel at the view's top centre that comes with any, so that a partial
    // repaint's clip starts where a full one's does.
    juce::RectangleList<int> spans (juce::RectangleList<int> areas)
    {
        const juce::Rectangle<int> topCentre (200, 0, 1, 1);
        EXPECT_EQ (areas.containsRectangle (topCentre), ! areas.isEmpty());
        areas.subtract (topCentre);
        return areas;
    }

    // Two lines of 201 points from x = 10, the post line 20 px above the pre line.
    SpectrumLines flat (float y)
    {
        SpectrumLines lines;
        lines.x = 10.0f;
        lines.pre.assign (201, y);
        lines.post.assign (201, y - 20.0f);
        return lines;
    }
} // namespace

TEST (SpectrumRepaint, AreasCoverTheMovedPointsSpanPerRunOfColumnsAndNothingElse)
{
    struct Case
    {
        const char* name;
        std::vector<int> points;          // the points that move
        bool post;                        // in the post line, else the pre line
        float to;                         // their new y
        std::vector<juce::Rectangle<int>> expected;
    };

    using R = juce::Rectangle<int>;

    // Groups of 32 columns start at x = 10 − reach = 5. Point 50 lies at x = 60, in the group
    // 37 … 68; its drawing reaches to x = 65, within it. Point 60 at x = 70 lies in the group
    // 69 … 100, and its reach back to x = 65 takes in the group before it too: one area for both.
    // Point 150 at x = 160 reaches x = 165, the first column of the group 165 … 196.
    // Areas at the lines' ends reach the view's edges.
    const Case cases[] = {
        { "nothing moved", {}, false, 0.0f, {} },
        { "pre point down", { 50 }, false, 180.0f, { R::leftTopRightBottom (37, 150 - reach, 69, 180 + reach + 1) } },
        { "pre point up past the post line", { 50 }, false, 100.0f, { R::leftTopRightBottom (37, 100 - reach, 69, 150 + reach + 1) } },
        { "post point up", { 60 }, true, 90.5f, { R::leftTopRightBottom (37, 90 - reach, 101, 130 + reach + 1) } },
        { "two points far apart", { 50, 150 }, false, 160.0f,
          { R::leftTopRightBottom (37, 150 - reach, 69, 160 + reach + 1), R::leftTopRightBottom (133, 150 - reach, 197, 160 + reach + 1) } },
        { "first point", { 0 }, false, 160.0f, { R::leftTopRightBottom (0, 150 - reach, 37, 160 + reach + 1) } },
        { "last point runs into the view's bottom", { 200 }, false, 299.0f, { R::leftTopRightBottom (197, 150 - reach, 400, 300) } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto before = flat (150.0f);
        auto after = before;

        for (int point : c.points)
            (c.post ? after.post : after.pre)[(size_t) point] = c.to;

        const auto areas = spans (ui::movedSpectrumAreas (before, after, view));
        ASSERT_EQ (areas.getNumRectangles(), (int) c.expected.size());

        for (const auto& area : c.expected)
            EXPECT_TRUE (areas.containsRectangle (area)) << area.toString();

        EXPECT_EQ (areas.getBounds(), c.expected.empty() ? R() : c.expected.front().getUnion (c.expected.back()));
    }
}

TEST (SpectrumRepaint, LinesThatCannotBeComparedRepaintTheWholeView)
{
    const auto music = flat (150.0f);
    auto vanished = music, shorter = music, moved = music, broken = music;
    vanished.pre.clear();
    shorter.post.pop_back();
    moved.x = 11.0f;
    broken.post[7] = std::numeric_limits<float>::quiet_NaN();

    for (const auto* after : { &vanished, &shorter, &moved, &broken })
    {
        EXPECT_EQ (ui::movedSpectrumAreas (music, *after, view).getBounds(), view);
        EXPECT_EQ (ui::movedSpectrumAreas (*after, music, view).getBounds(), view);
    }

    // Nothing drawn before and after: nothing to repaint.
    EXPECT_TRUE (ui::movedSpectrumAreas (SpectrumLines(), SpectrumLines(), view).isEmpty());
}

TEST (SpectrumRepaint, TheFirstTickRepaintsAllAndLaterOnesFollowTheLastLinesAsked)
{
    ui::SpectrumRepaints repaints;
    EXPECT_EQ (repaints.next (flat (150.0f), view).getBounds(), view);
    EXPECT_TRUE (repaints.next (flat (150.0f), view).isEmpty());

    // A fall of 2 px everywhere: a band just around both lines, across the view.
    const auto areas = spans (repaints.next (flat (152.0f), view));
    EXPECT_EQ (areas.getBounds(), juce::Rectangle<int>::leftTopRightBottom (0, 130 - reach, 400, 152 + reach + 1));
    EXPECT_TRUE (repaints.next (flat (152.0f), view).isEmpty());
}
