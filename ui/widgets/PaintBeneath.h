#pragma once

#include "ui/widgets/CachedPicture.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>

namespace ui
{
    /** Paints into g, in the view's coordinates, what its ancestors paint themselves beneath it:
        the paint() of each ancestor from the nearest opaque one down to the view's parent (not
        their other children). A view that keeps this in its cached background and covers its whole
        area on top may be opaque, so that its repaints paint none of its ancestors. Meant for
        views that no sibling overlaps, beneath which the ancestors paint something fixed, and
        whose ancestors below the opaque one are not transformed. */
    void paintBeneath (const juce::Component& view, juce::Graphics& g);

    /** Draws the view's background from `picture`: what lies beneath the view (paintBeneath), then
        what `paint` draws over it. The picture is made afresh when the view's size or place in its
        opaque ancestor changes, or `key` (whatever else `paint` depends on). */
    void drawOverBeneath (CachedPicture& picture, const juce::Component& view, juce::Graphics& g,
                          const std::function<void (juce::Graphics&)>& paint, std::uint64_t key = 0);

    /** Keeps a view opaque exactly while an opaque ancestor lies beneath it: only then does a
        cached background that holds what paintBeneath draws cover each of its pixels. */
    class OpaqueOverBeneath : private juce::ComponentListener
    {
    public:
        explicit OpaqueOverBeneath (juce::Component& view);
        ~OpaqueOverBeneath() override;

    private:
        void componentParentHierarchyChanged (juce::Component&) override;

        juce::Component& view;
    };
} // namespace ui
