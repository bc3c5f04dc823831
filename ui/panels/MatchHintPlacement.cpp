#include "ui/panels/MatchHintPlacement.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace match
{
namespace
{
    constexpr float clearance = 6.0f; // between the text and a curve
    constexpr float sideStep = 2.0f;  // lefts tried across the plot

    /** The tops at which a block of the height, spanning left … right (clearance included), would
        come within the clearance of the segment; none when the segment lies beside that span. */
    std::optional<juce::Range<float>> blockedTops (juce::Point<float> a, juce::Point<float> b, float left, float right, float height)
    {
        if (a.x > b.x)
            std::swap (a, b);

        if (b.x < left || a.x > right)
            return std::nullopt;

        float low = juce::jmin (a.y, b.y), high = juce::jmax (a.y, b.y);

        // Of a sloping segment only the part within the span counts.
        if (b.x > a.x)
        {
            const auto yAt = [&] (float x) { return a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x); };
            const float ya = yAt (juce::jmax (a.x, left)), yb = yAt (juce::jmin (b.x, right));
            low = juce::jmin (ya, yb);
            high = juce::jmax (ya, yb);
        }

        return juce::Range<float> (low - clearance - height, high + clearance);
    }

    bool isBlocked (float top, const std::vector<juce::Range<float>>& blocked)
    {
        return std::any_of (blocked.begin(), blocked.end(),
                            [top] (const juce::Range<float>& r) { return top >= r.getStart() && top <= r.getEnd(); });
    }

    /** The free top between highest and lowest nearest the wanted one: the wanted top itself, or
        a pixel beyond the end of a blocked range, or an end of the plot. */
    std::optional<float> nearestFreeTop (float wanted, float highest, float lowest, const std::vector<juce::Range<float>>& blocked)
    {
        std::vector<float> candidates { juce::jlimit (highest, lowest, wanted), highest, lowest };

        for (const auto& r : blocked)
        {
            candidates.push_back (r.getStart() - 1.0f);
            candidates.push_back (r.getEnd() + 1.0f);
        }

        std::optional<float> best;

        for (const float top : candidates)
            if (top >= highest && top <= lowest && ! isBlocked (top, blocked)
                && (! best.has_value() || std::abs (top - wanted) < std::abs (*best - wanted)))
                best = top;

        return best;
    }
} // namespace

InstructionsPlace placeInstructions (const ui::PlotArea& plot, juce::Rectangle<float> preferred,
                                     const std::vector<std::vector<juce::Point<float>>>& curves)
{
    const float width = preferred.getWidth(), height = preferred.getHeight();
    const bool fitsAcross = plot.w >= width, fitsDown = plot.h >= height;

    std::vector<float> lefts { preferred.getX() };

    if (fitsAcross)
    {
        const float rightmost = plot.x + plot.w - width;

        for (float left = plot.x; left < rightmost; left += sideStep)
            lefts.push_back (left);

        lefts.push_back (rightmost);
    }

    std::optional<juce::Point<float>> best;
    float bestDistance = std::numeric_limits<float>::max();
    std::vector<juce::Range<float>> blocked;

    for (const float left : lefts)
    {
        blocked.clear();

        for (const auto& points : curves)
            for (size_t i = 1; i < points.size(); ++i)
                if (const auto tops = blockedTops (points[i - 1], points[i], left - clearance, left + width + clearance, height))
                    blocked.push_back (*tops);

        const auto top = fitsDown ? nearestFreeTop (preferred.getY(), plot.y, plot.y + plot.h - height, blocked)
                                  : (isBlocked (preferred.getY(), blocked) ? std::nullopt : std::optional<float> (preferred.getY()));

        if (! top.has_value())
            continue;

        const juce::Point<float> place (left, *top);
        const float distance = place.getDistanceFrom (preferred.getPosition());

        if (distance < bestDistance)
        {
            best = place;
            bestDistance = distance;
        }
    }

    if (! best.has_value())
        return { preferred, false };

    return { preferred.withPosition (*best), true };
}
} // namespace match
