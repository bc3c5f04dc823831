#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// JUCE's tooltip window wakes the program eight times a second for as long as it exists and asks
// the display where the mouse is, also while the mouse is far from the editor. This one exists only
// while the mouse is over the editor: it is made when the mouse enters, and let go by the editor's
// clock once the mouse has left (never inside the mouse event that reports it).
class TooltipsWhileInside : public juce::MouseListener
{
public:
    TooltipsWhileInside (juce::Component& editor, int millisecondsBeforeTipAppears);
    ~TooltipsWhileInside() override;

    /** Lets go of the tooltip window when the mouse has left the editor; from the editor's clock. */
    void letGoWhenOutside();

    juce::TooltipWindow* window() const { return tooltipWindow.get(); }

    /** Whether the component the mouse is over now (none: outside every window) is the editor or
        lies within it. */
    static bool isWithin (const juce::Component& editor, const juce::Component* underMouse);

    // From the editor and every component within it.
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

private:
    juce::Component& editor;
    const int delay;
    bool inside = false;
    std::unique_ptr<juce::TooltipWindow> tooltipWindow;
};
