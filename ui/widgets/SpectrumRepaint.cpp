#include "ui/widgets/SpectrumRepaint.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ui
{
namespace
{
    bool comparable (const std::vector<float>& before, const std::vector<float>& after)
    {
        return before.size() == after.size()
               && std::all_of (after.begin(), after.end(), [] (float y) { return std::isfinite (y); })
               && std::all_of (before.begin(), before.end(), [] (float y) { return std::isfinite (y); });
    }

    // Widens top … bottom to the points i0 … i1 of a line before and after, when one of them moved.
    void spanOfMoved (const std::vector<float>& before, const std::vector<float>& after, int i0, int i1, float& top, float& bottom)
    {
        bool moved = false;
        float lo = std::numeric_limits<float>::max(), hi = std::numeric_limits<float>::lowest();

        for (int i = i0; i <= std::min (i1, (int) after.size() - 1); ++i)
        {
            const float b = before[(size_t) i], a = after[(size_t) i];
            moved = moved || a != b;
            lo = std::min ({ lo, a, b });
            hi = std::max ({ hi, a, b });
        }

        if (moved)
            top = std::min (top, lo), bottom = std::max (bottom, hi);
    }
} // namespace

juce::RectangleList<int> movedSpectrumAreas (const SpectrumLines& before, const SpectrumLines& after, juce::Rectangle<int> whole, int groupWidth)
{
    juce::RectangleList<int> areas;

    if (before.x != after.x || ! comparable (before.pre, after.pre) || ! comparable (before.post, after.post))
    {
        areas.add (whole);
        return areas;
    }

    const int points = (int) std::max (after.pre.size(), after.post.size());

    if (points == 0)
        return areas;

    constexpr int reach = spectrumLineReach;
    const int firstColumn = (int) std::floor (after.x) - reach;
    const int endColumn = (int) std::ceil (after.x + (float) points) + reach;
    groupWidth = std::max (groupWidth, 1);

    // The rows of every group near which a line moved, each across the whole width: where an area
    // ends inside the view, JUCE's renderer blends the pixel beside its edge of a shape that goes on
    // across it (a flat curve, a label's edge, a fractional rectangle) a step differently from a
    // full repaint, which paints the shape in one run.
    for (int c0 = firstColumn; c0 < endColumn; c0 += groupWidth)
    {
        const int c1 = std::min (c0 + groupWidth, endColumn);

        // The points whose drawing may reach the columns c0 … c1 − 1.
        const int i0 = std::max (0, (int) std::floor ((float) (c0 - reach) - after.x));
        const int i1 = std::min (points - 1, (int) std::ceil ((float) (c1 + reach) - after.x));

        float top = std::numeric_limits<float>::max(), bottom = std::numeric_limits<float>::lowest();

        if (i0 <= i1)
        {
            spanOfMoved (before.pre, after.pre, i0, i1, top, bottom);
            spanOfMoved (before.post, after.post, i0, i1, top, bottom);
        }

        if (top <= bottom)
            areas.add (juce::Rectangle<int>::leftTopRightBottom (whole.getX(), (int) std::floor (top) - reach, whole.getRight(),
                                                                 (int) std::ceil (bottom) + reach + 1)
                           .getIntersection (whole));
    }

    // JUCE's renderer rasterises an edge that starts above the clip from the clip's top, so a shape
    // crossing that top gets its anti-aliased pixels a step off from a full repaint's. The top row
    // of `whole` keeps the clip's top where a full repaint has it.
    if (! areas.isEmpty())
        areas.add (whole.withHeight (1));

    areas.consolidate();
    return areas;
}

juce::RectangleList<int> SpectrumRepaints::next (SpectrumLines lines, juce::Rectangle<int> whole)
{
    juce::RectangleList<int> areas;

    if (known)
        areas = movedSpectrumAreas (shown, lines, whole);
    else
        areas.add (whole);

    shown = std::move (lines);
    known = true;
    return areas;
}

void SpectrumRepaints::painted (const SpectrumLines& lines)
{
    shown = lines;
    known = true;
}
} // namespace ui
