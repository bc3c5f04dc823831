#pragma once

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

namespace ui_test
{
    // Whether two pictures of the same size agree on every pixel within the area (all of them when
    // it is empty); else how many differ, where the first lies and the box around them all.
    inline ::testing::AssertionResult samePixels (const juce::Image& expected, const juce::Image& actual,
                                                  juce::RectangleList<int> within = {})
    {
        if (within.isEmpty())
            within.add (expected.getBounds());

        int differing = 0;
        juce::Point<int> first;
        juce::Rectangle<int> all;

        for (const auto& area : within)
            for (int y = area.getY(); y < area.getBottom(); ++y)
                for (int x = area.getX(); x < area.getRight(); ++x)
                    if (expected.getPixelAt (x, y) != actual.getPixelAt (x, y))
                    {
                        if (differing++ == 0)
                            first = { x, y };

                        all = all.getUnion ({ x, y, 1, 1 });
                    }

        if (differing == 0)
            return ::testing::AssertionSuccess();

        return ::testing::AssertionFailure() << differing << " pixels differ, the first at " << first.toString() << " all in " << all.toString();
    }
} // namespace ui_test
