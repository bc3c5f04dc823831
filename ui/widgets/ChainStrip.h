#pragma once

#include "processor/ProcessorFaces.h"
#include "ui/widgets/ChainStripGeometry.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ui
{
    /** The nine modules in processing order under the header: a click on a slot opens its module,
        a click on its dot switches the module, a drag moves it to another place in the chain. */
    class ChainStrip : public juce::Component, public juce::SettableTooltipClient
    {
    public:
        explicit ChainStrip (const ProcessorFaces&);

        /** Called with the module index when a slot is clicked. */
        std::function<void (int)> onSelect;

        void setSelected (int module);

        /** Repaints only when the order, a module switch or the selection differs from what was last
            painted: the editor asks every tick, and a full repaint at large scales is costly. */
        void repaintIfChanged();

        /** The order, a switch or the selection differs from what was last painted. */
        bool needsRepaint() const;
        int getSelected() const { return selected; }

        int slotAt (juce::Point<float> point) const { return geometry().slotAt (point); }
        juce::Rectangle<float> slotBounds (int slot) const { return geometry().slotBounds (slot); }
        juce::Rectangle<float> dotBounds (int slot) const { return geometry().dotBounds (slot); }

        void mouseMove (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;

    private:
        chain::StripGeometry geometry() const { return { (float) getWidth(), (float) getHeight() }; }
        void toggleModule (int module);
        void endPress();

        struct ShownState
        {
            chain::Order order {};
            int onMask = -1;
            int selected = -1;

            bool operator== (const ShownState& other) const
            {
                return order == other.order && onMask == other.onMask && selected == other.selected;
            }
        };

        ShownState currentState() const;

        ProcessorFaces faces;
        ShownState painted;
        int selected = 0;
        int pressedSlot = -1;
        int pressedModule = -1; // taken at the press, so a reorder elsewhere during the drag moves nothing else
        int dragTarget = -1;
        bool dragging = false;
        juce::Point<float> downPosition;
    };
} // namespace ui
