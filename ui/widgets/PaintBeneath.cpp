#include "ui/widgets/PaintBeneath.h"

#include <vector>

namespace ui
{
namespace
{
    // The ancestors from the view's parent up to and including the nearest opaque one.
    std::vector<juce::Component*> ancestorsDownFromOpaque (const juce::Component& view)
    {
        std::vector<juce::Component*> chain;

        for (auto* a = view.getParentComponent(); a != nullptr; a = a->getParentComponent())
        {
            chain.push_back (a);

            if (a->isOpaque())
                break;
        }

        return chain;
    }
} // namespace

void paintBeneath (const juce::Component& view, juce::Graphics& g)
{
    const auto chain = ancestorsDownFromOpaque (view);

    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    {
        auto* ancestor = *it;
        const auto origin = ancestor->getLocalPoint (&view, juce::Point<int>());

        juce::Graphics::ScopedSaveState saved (g);
        g.setOrigin (-origin);
        g.reduceClipRegion (ancestor->getLocalBounds());
        ancestor->paint (g);
    }
}

bool beneathIsOpaque (const juce::Component& view)
{
    const auto chain = ancestorsDownFromOpaque (view);
    return ! chain.empty() && chain.back()->isOpaque();
}

std::uint64_t beneathKey (const juce::Component& view)
{
    const auto chain = ancestorsDownFromOpaque (view);

    if (chain.empty())
        return 0;

    const auto origin = chain.back()->getLocalPoint (&view, juce::Point<int>());
    return ((std::uint64_t) (std::uint32_t) origin.x << 32) | (std::uint32_t) origin.y;
}

OpaqueOverBeneath::OpaqueOverBeneath (juce::Component& v) : view (v)
{
    view.addComponentListener (this);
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
