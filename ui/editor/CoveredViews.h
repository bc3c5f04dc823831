#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

// While an overlay is shown, its card (opaque: a gradient of two solid colours) hides part of the
// chain strip, the module panel and the meter panel. Their repaints then leave out what the card
// hides: a change there cannot be seen, and repainting it would also repaint the card's gradients,
// texts and buttons above it; and when the overlay repaints its card, they are not painted beneath
// it. Around the card the translucent backdrop still shows them, dimmed, and repaints there go on
// as before.
class CoveredViews : private juce::ComponentListener
{
public:
    /** The views beneath the overlays (siblings of them, under the same parent), the overlays
        (empty slots are skipped) and where an overlay is opaque, in its own coordinates. */
    CoveredViews (std::vector<juce::Component*> views, std::vector<juce::Component*> overlays,
                  std::function<juce::Rectangle<int> (juce::Component& overlay)> opaqueAreaOf);
    ~CoveredViews() override;

    /** The opaque area of the shown overlay in its parent's coordinates; empty when none is shown. */
    juce::Rectangle<int> cover() const;

    /** The largest whole-unit rectangle inside a card drawn as a rounded rectangle with this
        corner radius: its corners leave the backdrop visible, and edges are smoothed. */
    static juce::Rectangle<int> opaqueInside (juce::Rectangle<float> card, float cornerRadius);

private:
    void componentVisibilityChanged (juce::Component&) override;
    void componentMovedOrResized (juce::Component&, bool, bool) override;
    void update();

    std::vector<juce::Component*> views, overlays;
    std::function<juce::Rectangle<int> (juce::Component&)> opaqueAreaOf;
};
