#pragma once

#include <juce_graphics/juce_graphics.h>

// The editor's one palette: a dark night blue with warm accents. Painting code names these
// constants instead of writing colour literals.
namespace ui::colours
{
    inline const juce::Colour text { 0xffcfe3ffu };
    inline const juce::Colour accent { 0xffffcf3fu };
    inline const juce::Colour titleBlue { 0xff8fd0ffu };
    inline const juce::Colour warning { 0xffff7a2au };
    inline const juce::Colour muted { 0xffa9bbd6u };
    inline const juce::Colour blue { 0xff2aa7ffu };
    inline const juce::Colour border { 0xff1d3b66u };
    inline const juce::Colour background { 0xff061430u };
    inline const juce::Colour header { 0xff12386eu };

    inline const juce::Colour darkGradientEnd { 0xff0a2147u };
    inline const juce::Colour outline { 0xff2f5f9eu };      // outlines when not hovered, centre lines
    inline const juce::Colour titleRule { 0xff2f7fc4u };
    inline const juce::Colour plotTop { 0xff081a3au };
    inline const juce::Colour plotBottom { 0xff040c1eu };
    inline const juce::Colour white { 0xffffffffu };
    inline const juce::Colour danger { 0xffff6b5au };       // true peak over, negative correlation
    inline const juce::Colour clip { 0xffff4a3au };         // meter top, held peak above 0 dBFS
    inline const juce::Colour faintWhite { 0x14ffffffu };   // idle button fill
    inline const juce::Colour textBacking { 0xe0061430u };  // behind text that a curve would cross

    /** An alpha given as a fraction becomes the byte round(fraction × 255). */
    inline juce::Colour withAlphaFraction (juce::Colour c, float fraction)
    {
        return c.withAlpha ((juce::uint8) juce::roundToInt (fraction * 255.0f));
    }
} // namespace ui::colours
