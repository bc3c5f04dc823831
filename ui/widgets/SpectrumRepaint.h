#pragma once

#include "ui/widgets/Painters.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ui
{
    /** How far, in pixels, a line's drawing reaches beyond its points: half the 1 px stroke, a
        mitered joint up to three stroke widths beyond a segment's end (JUCE bevels longer ones),
        the anti-aliased pixel beside it and rounding. */
    constexpr int spectrumLineReach = 5;

    /** The areas whose pixels may differ between a view drawn with the lines `before` and with the
        lines `after`. Above both lines of a spectrum lies what is beneath it, below both the same
        gradient, so per group of `groupWidth` pixel columns these are the rows between the highest
        and the lowest point, before or after, of each line that moved near the group, widened by
        spectrumLineReach both ways; each across the whole width of `whole`, since JUCE's renderer
        blends a shape that an area's side cuts (a flat curve, a label's edge) a step differently
        beside that side than a full repaint does. Groups near which no point moved give nothing.
        All of `whole` (the view) when the lines cannot be compared: one appeared or vanished, they
        start elsewhere or have other lengths, or a point is not finite. Clipped to `whole`; with
        its top row too when there is any area, so that the painted clip starts where a full
        repaint's does. */
    juce::RectangleList<int> movedSpectrumAreas (const SpectrumLines& before, const SpectrumLines& after, juce::Rectangle<int> whole,
                                                 int groupWidth = 32);

    /** The lines a view last asked to paint, and from them the areas the next ones need painted
        (all of `whole` the first time). */
    class SpectrumRepaints
    {
    public:
        juce::RectangleList<int> next (SpectrumLines lines, juce::Rectangle<int> whole);

        /** The lines the view's paint has just drawn. They differ from the ones last asked for
            only when the view was painted without being ticked, i.e. shown again after its lines
            moved while it was hidden: what is on screen is then these, and the next areas must
            start from them. */
        void painted (const SpectrumLines& lines);

    private:
        SpectrumLines shown;
        bool known = false;
    };
} // namespace ui
