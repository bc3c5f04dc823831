/*
 * Draws, inside a view's own graphics context, what its ancestors up to the nearest opaque one
 * paint beneath it, so the view can cache that backdrop and mark itself opaque.
 * ancestorsDownFromOpaque builds the chain that paintBeneath, beneathIsOpaque and beneathKey all
 * walk. drawOverBeneath caches the backdrop plus the caller's drawing in a CachedPicture, keyed on
 * the view's offset in the opaque ancestor and a caller key. OpaqueOverBeneath recomputes the
 * view's opacity whenever its parent hierarchy changes.
 */
#include "ui/widgets/PaintBeneath.h"

#include "ui/widgets/ShownKey.h"

#include <vector>

namespace ui
{
namespace
{
    // The ancestors from the view's parent up to and including the nearest opaque one.
    std::vector<juce::Component*> ancestorsDownFromOpaque (const juce::Component& view)
    {
        std::vector<juce::Component*> chain;

        // The walk stops at the first opaque ancestor; when there is none it runs to the top-level
        // component, whose entry is then last but not opaque.
        for (auto* a = view.getParentComponent(); a != nullptr; a = a->getParentComponent())
        {
            chain.push_back (a);

            if (a->isOpaque())
                break;
        }

        return chain;
    }

    // True when an opaque ancestor lies beneath the view, so that paintBeneath covers every pixel.
    bool beneathIsOpaque (const juce::Component& view)
    {
        const auto chain = ancestorsDownFromOpaque (view);
        // Checking the last entry covers the case with no opaque ancestor, where the chain still
        // ends with a non-opaque component.
        return ! chain.empty() && chain.back()->isOpaque();
    }

    // Where the view sits in its nearest opaque ancestor: what paintBeneath draws moves with it.
    std::uint64_t beneathKey (const juce::Component& view)
    {
        const auto chain = ancestorsDownFromOpaque (view);

        if (chain.empty())
            return 0;

        const auto origin = chain.back()->getLocalPoint (&view, juce::Point<int>());
        // x goes in the high 32 bits and y in the low ones; casting through uint32_t keeps a
        // negative y from sign-extending into x's half, so origin (3, -1) gives
        // 0x00000003FFFFFFFF.
        return ((std::uint64_t) (std::uint32_t) origin.x << 32) | (std::uint32_t) origin.y;
    }
} // namespace

void paintBeneath (const juce::Component& view, juce::Graphics& g)
{
    const auto chain = ancestorsDownFromOpaque (view);

    // Reverse order paints the outermost (opaque) ancestor first and the parent last, each over
    // the one before.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    {
        auto* ancestor = *it;
        const auto origin = ancestor->getLocalPoint (&view, juce::Point<int>());

        juce::Graphics::ScopedSaveState saved (g);
        // origin is the view's top-left in the ancestor's coordinates; shifting by its negative
        // makes the ancestor's paint land where it shows under the view.
        g.setOrigin (-origin);
        // Each ancestor is limited to its own bounds, and the saved state restores origin and clip
        // before the next one.
        g.reduceClipRegion (ancestor->getLocalBounds());
        ancestor->paint (g);
    }
}

void drawOverBeneath (CachedPicture& picture, const juce::Component& view, juce::Graphics& g,
                      const std::function<void (juce::Graphics&)>& paint, std::uint64_t key)
{
    const auto beneath = beneathKey (view);
    ShownKey pictureKey;
    // A move of the view within its opaque ancestor and a change in the caller's inputs both
    // change the combined key.
    pictureKey.add (&beneath, sizeof (beneath)).add (&key, sizeof (key));

    picture.draw (g, view.getLocalBounds(), pictureKey.value(), beneathIsOpaque (view), [&] (juce::Graphics& pg)
    {
        paintBeneath (view, pg);
        paint (pg);
    });
}

OpaqueOverBeneath::OpaqueOverBeneath (juce::Component& v) : view (v)
{
    view.addComponentListener (this);
    // The listener only reports later changes, so the opacity for the current hierarchy is set
    // once here.
    componentParentHierarchyChanged (view);
}

OpaqueOverBeneath::~OpaqueOverBeneath()
{
    view.removeComponentListener (this);
}

void OpaqueOverBeneath::componentParentHierarchyChanged (juce::Component&)
{
    view.setOpaque (beneathIsOpaque (view));
}
} // namespace ui
