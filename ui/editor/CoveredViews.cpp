#include "ui/editor/CoveredViews.h"

#include <algorithm>
#include <cmath>

namespace
{
    // Passes a view's repaints on to its parent without the part the cover hides; paints the view
    // as if it had no such helper.
    struct RepaintsBesideCover : juce::CachedComponentImage
    {
        explicit RepaintsBesideCover (juce::Component& v) : view (v) {}

        void paint (juce::Graphics& g) override
        {
            // An overlay repainting its card would otherwise paint the view beneath it first.
            juce::Graphics::ScopedSaveState saved (g);
            g.excludeClipRegion (cover - view.getPosition());

            if (! g.isClipEmpty())
                view.paintEntireComponent (g, false);
        }
        bool invalidateAll() override { return invalidate (view.getLocalBounds()); }
        void releaseResources() override {}

        bool invalidate (const juce::Rectangle<int>& area) override
        {
            const auto hidden = cover - view.getPosition();

            if (! hidden.intersects (area))
                return true;

            juce::RectangleList<int> seen (area);
            seen.subtract (hidden);

            if (auto* parent = view.getParentComponent())
                for (auto r : seen)
                    parent->repaint (r + view.getPosition());

            return false;
        }

        juce::Component& view;
        juce::Rectangle<int> cover; // in the parent's coordinates
    };
} // namespace

CoveredViews::CoveredViews (std::vector<juce::Component*> v, std::vector<juce::Component*> o,
                            std::function<juce::Rectangle<int> (juce::Component&)> area)
    : views (std::move (v)), overlays (std::move (o)), opaqueAreaOf (std::move (area))
{
    overlays.erase (std::remove (overlays.begin(), overlays.end(), nullptr), overlays.end());

    for (auto* overlay : overlays)
        overlay->addComponentListener (this);

    update();
}

CoveredViews::~CoveredViews()
{
    for (auto* overlay : overlays)
        overlay->removeComponentListener (this);
}

juce::Rectangle<int> CoveredViews::cover() const
{
    for (auto* overlay : overlays)
        if (overlay->isVisible())
            return opaqueAreaOf (*overlay) + overlay->getPosition();

    return {};
}

juce::Rectangle<int> CoveredViews::opaqueInside (juce::Rectangle<float> card, float cornerRadius)
{
    // A square corner cut at r·(1 − 1/√2) lies on the arc; one unit more for the smoothed edge.
    const float inset = std::ceil (cornerRadius * (1.0f - 1.0f / std::sqrt (2.0f))) + 1.0f;
    const auto inner = card.reduced (inset);
    return juce::Rectangle<int>::leftTopRightBottom ((int) std::ceil (inner.getX()), (int) std::ceil (inner.getY()),
                                                     (int) std::floor (inner.getRight()), (int) std::floor (inner.getBottom()));
}

void CoveredViews::componentVisibilityChanged (juce::Component&) { update(); }
void CoveredViews::componentMovedOrResized (juce::Component&, bool, bool) { update(); }

void CoveredViews::update()
{
    const auto hidden = cover();

    for (auto* view : views)
    {
        auto* helper = dynamic_cast<RepaintsBesideCover*> (view->getCachedComponentImage());

        if (hidden.isEmpty())
        {
            if (helper != nullptr)
                view->setCachedComponentImage (nullptr);

            continue;
        }

        if (helper == nullptr)
        {
            helper = new RepaintsBesideCover (*view);
            helper->cover = hidden;
            view->setCachedComponentImage (helper); // the view owns it from here
        }

        helper->cover = hidden;
    }
}
