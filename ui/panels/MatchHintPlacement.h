#pragma once

#include "ui/widgets/Painters.h"

#include <vector>

// Where the Match panel's two instruction lines stand while its plot shows one curve or none: a
// reference curve runs anywhere, from a single sine's spike to a dark song falling off above a
// few hundred hertz, and the lines go where it leaves room rather than across it.
namespace match
{
    /** Where the block of instruction lines goes and whether that place is clear of the curves. */
    struct InstructionsPlace
    {
        juce::Rectangle<float> block;
        bool clear = true;
    };

    /** The preferred block while no curve comes within a few pixels of it; else the nearest block
        of the same size inside the plot (up, down, sideways or both; nearest by straight
        distance) that every curve leaves free by those pixels. When the curves leave no such
        place, the preferred block, not clear: it then needs a backing to stay readable. Curves
        are polylines; a block wider or higher than the plot only moves along the other axis. */
    InstructionsPlace placeInstructions (const ui::PlotArea&, juce::Rectangle<float> preferred,
                                         const std::vector<std::vector<juce::Point<float>>>& curves);
} // namespace match
