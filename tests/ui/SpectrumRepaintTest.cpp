// Which areas a view repaints when its spectra's lines move between two ticks.
#include "ui/widgets/SpectrumRepaint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using ui::SpectrumLines;

namespace
{
    const juce::Rectangle<int> spectrumView (0, 0, 400, 300);
    constexpr int reach = ui::spectrumLineReach;

    // Two lines of 201 points from x = 10, the post line 20 px above the pre line.
    SpectrumLines flat (float y)
    {
        SpectrumLines lines;
        lines.x = 10.0f;
        lines.pre.assign (201, y);
        lines.post.assign (201, y - 20.0f);
        return lines;
    }

    // The rows of the areas, which reach across the view, without the view's top row that comes
    // with any, so that a partial repaint's clip starts where a full one's does.
    juce::Range<int> rows (juce::RectangleList<int> areas)
    {
        const auto topRow = spectrumView.withHeight (1);
        EXPECT_EQ (areas.containsRectangle (topRow), ! areas.isEmpty());
        areas.subtract (topRow);
        const auto bounds = areas.getBounds();

        for (const auto& area : areas)
            EXPECT_EQ (area.getHorizontalRange(), spectrumView.getHorizontalRange());

        return bounds.getVerticalRange();
    }
} // namespace

TEST (SpectrumRepaint, AreasCoverTheRowsOfTheMovedPointsSpanAndNothingElse)
{
    struct Case
    {
        const char* name;
        std::vector<int> points; // the points that move
        bool post;               // in the post line, else the pre line
        float to;                // their new y
        juce::Range<int> expected;
        int strips;              // areas of separate rows
    };

    using Rows = juce::Range<int>;

    // Groups of 32 columns start at x = 10 − reach = 5. Point 50 lies at x = 60, in the group
    // 37 … 68, whose span is the pre line's 150 and the point's new y; a point of the post line,
    // 20 px above, spans from there.
    const Case cases[] = {
        { "nothing moved", {}, false, 0.0f, {}, 0 },
        { "pre point down", { 50 }, false, 180.0f, Rows (150 - reach, 180 + reach + 1), 1 },
        { "pre point up past the post line", { 50 }, false, 100.0f, Rows (100 - reach, 150 + reach + 1), 1 },
        { "post point up", { 60 }, true, 90.5f, Rows (90 - reach, 130 + reach + 1), 1 },
        { "two points far apart, same rows", { 50, 150 }, false, 160.0f, Rows (150 - reach, 160 + reach + 1), 1 },
        { "first point", { 0 }, false, 160.0f, Rows (150 - reach, 160 + reach + 1), 1 },
        { "last point runs into the view's bottom", { 200 }, false, 299.0f, Rows (150 - reach, 300), 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto before = flat (150.0f);
        auto after = before;

        for (int point : c.points)
            (c.post ? after.post : after.pre)[(size_t) point] = c.to;

        EXPECT_EQ (rows (ui::movedSpectrumAreas (before, after, spectrumView)), c.expected);
    }

    // A line high up at its low end and low down at its top end that moves at both: two strips,
    // the rows between them untouched.
    auto before = flat (150.0f);
    before.post.assign (201, 20.0f);

    for (size_t i = 0; i < 201; ++i)
        before.pre[i] = i < 140 ? 40.0f : 250.0f;

    auto after = before;
    after.pre[10] = 50.0f;
    after.pre[190] = 260.0f;
    auto areas = ui::movedSpectrumAreas (before, after, spectrumView);
    areas.subtract (spectrumView.withHeight (1));
    EXPECT_EQ (areas.getNumRectangles(), 2);
    EXPECT_FALSE (areas.intersectsRectangle (spectrumView.withTop (50 + reach + 1).withBottom (250 - reach)));
    EXPECT_TRUE (areas.containsRectangle (spectrumView.withTop (40 - reach).withBottom (50 + reach + 1)));
    EXPECT_TRUE (areas.containsRectangle (spectrumView.withTop (250 - reach).withBottom (260 + reach + 1)));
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
        EXPECT_EQ (ui::movedSpectrumAreas (music, *after, spectrumView).getBounds(), spectrumView);
        EXPECT_EQ (ui::movedSpectrumAreas (*after, music, spectrumView).getBounds(), spectrumView);
    }

    // Nothing drawn before and after: nothing to repaint.
    EXPECT_TRUE (ui::movedSpectrumAreas (SpectrumLines(), SpectrumLines(), spectrumView).isEmpty());
}

TEST (SpectrumRepaint, TheFirstTickRepaintsAllAndLaterOnesFollowTheLastLinesAsked)
{
    ui::SpectrumRepaints repaints;
    EXPECT_EQ (repaints.next (flat (150.0f), spectrumView).getBounds(), spectrumView);
    EXPECT_TRUE (repaints.next (flat (150.0f), spectrumView).isEmpty());

    // A fall of 2 px everywhere: a strip just around both lines.
    EXPECT_EQ (rows (repaints.next (flat (152.0f), spectrumView)), juce::Range<int> (130 - reach, 152 + reach + 1));
    EXPECT_TRUE (repaints.next (flat (152.0f), spectrumView).isEmpty());
}
