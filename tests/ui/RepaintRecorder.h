#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ui_test
{
    // Collects the areas a component and its children ask to repaint, as the window's peer would.
    // Set it on a visible component with setCachedComponentImage (the component then owns it);
    // repaints of hidden components go nowhere, as in a window.
    struct RepaintRecorder : juce::CachedComponentImage
    {
        explicit RepaintRecorder (juce::Component& ownerToWatch) : owner (ownerToWatch) {}

        void paint (juce::Graphics&) override {}
        bool invalidateAll() override { dirty.add (owner.getLocalBounds()); return false; }
        bool invalidate (const juce::Rectangle<int>& area) override { dirty.add (area); return false; }
        void releaseResources() override {}

        juce::Component& owner;
        juce::RectangleList<int> dirty;
    };
} // namespace ui_test
