#include "ui/editor/TooltipsWhileInside.h"

TooltipsWhileInside::TooltipsWhileInside (juce::Component& e, int millisecondsBeforeTipAppears)
    : editor (e), delay (millisecondsBeforeTipAppears)
{
    editor.addMouseListener (this, true);
}

TooltipsWhileInside::~TooltipsWhileInside()
{
    editor.removeMouseListener (this);
}

void TooltipsWhileInside::letGoWhenOutside()
{
    if (! inside)
        tooltipWindow.reset();
}

void TooltipsWhileInside::mouseEnter (const juce::MouseEvent&)
{
    inside = true;

    if (tooltipWindow == nullptr)
        tooltipWindow = std::make_unique<juce::TooltipWindow> (&editor, delay);
}

void TooltipsWhileInside::mouseExit (const juce::MouseEvent& e)
{
    // Moving from one child to the next reports leaving the first; the source already names
    // the component the mouse is over now.
    inside = isWithin (editor, e.source.getComponentUnderMouse());
}

bool TooltipsWhileInside::isWithin (const juce::Component& editor, const juce::Component* underMouse)
{
    return underMouse != nullptr && (underMouse == &editor || editor.isParentOf (underMouse));
}
