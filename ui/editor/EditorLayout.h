/*
 * Fixed rectangles, in design-canvas units, for every child of the editor and for the header
 * painting. resized applies them unchanged, and the content transform then scales them all
 * together. The header occupies the top 104 units. Below it, the chain strip and the side-by-side
 * module and meter panels fill the rest, and the overlay rectangle covers exactly that lower
 * region.
 */
#pragma once

#include <juce_graphics/juce_graphics.h>

// Where the editor's children sit on the 1100 × 760 design canvas.
namespace ui::layout
{
    // Its bounds lie over the painted emblem and most of the maker name.
    inline const juce::Rectangle<int> websiteLink { 18, 8, 330, 92 };
    inline const juce::Rectangle<int> assistantButton { 566, 10, 196, 36 };
    inline const juce::Rectangle<int> bridgeButton { 566, 50, 196, 24 };
    inline const juce::Rectangle<int> referenceButton { 566, 78, 196, 24 };
    inline const juce::Rectangle<int> analyserLabel { 772, 14, 76, 28 };
    inline const juce::Rectangle<int> analyserSelector { 852, 14, 232, 28 };
    inline const juce::Rectangle<int> levelMatchButton { 1000, 52, 84, 28 };
    inline const juce::Rectangle<int> chainStrip { 16, 110, 1068, 50 };
    inline const juce::Rectangle<int> modulePanel { 16, 170, 856, 574 };
    inline const juce::Rectangle<int> meterPanel { 880, 170, 204, 574 };
    // Starts at y 104 and runs to 760, so a shown overlay covers the chain strip (y 110) and both
    // panels (to y 744), but never the header.
    inline const juce::Rectangle<int> overlay { 0, 104, 1100, 656 };

    // Three abutting 72-wide buttons at x 780, 852 and 924. The last ends at 996, leaving 4 units
    // before the level-match button at 1000.
    inline juce::Rectangle<int> listenButton (int i) { return { 780 + 72 * i, 52, 72, 28 }; }

    // Header painting.
    inline const juce::Rectangle<float> emblem { 18.0f, 12.0f, 88.0f, 88.0f };
    inline const juce::Rectangle<float> makerName { 122.0f, 12.0f, 260.0f, 48.0f };
    inline const juce::Rectangle<float> tagline { 122.0f, 78.0f, 420.0f, 18.0f };
    constexpr float textColumnLeft = 122.0f;  // emblem x 18 + width 88 + 16
    constexpr float textColumnRight = 330.0f;
    constexpr float titleRuleY = 68.0f;
    // The title baseline is 5 units below the rules' y of 68.
    constexpr float titleBaseline = 73.0f;
} // namespace ui::layout
