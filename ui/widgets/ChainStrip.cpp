/*
 * Draws the module chain as one slot per position and turns presses into selection, switching or
 * reordering. The shown state (order, on-mask, selection) is read from the parameters on demand,
 * and paint stores it in painted so repaintIfChanged can compare. mouseDown records the slot, the
 * module in it and the position. mouseDrag becomes a drag only past the threshold. mouseUp then
 * reorders, toggles the dot or selects, and calls endPress, the only place where the press fields
 * are reset.
 */
#include "ui/widgets/ChainStrip.h"

#include "processor/ParameterControl.h"
#include "ui/widgets/Fonts.h"
#include "ui/widgets/Palette.h"

#include <algorithm>

namespace ui
{
namespace
{
    const char* const stripTooltip = "Klick: Modul öffnen · Punkt: ein/aus · Ziehen: Reihenfolge ändern";
}

ChainStrip::ChainStrip (const ProcessorFaces& p) : faces (p)
{
    setTooltip (juce::String::fromUTF8 (stripTooltip));
}

void ChainStrip::setSelected (int module)
{
    selected = module;
    repaint();
}

ChainStrip::ShownState ChainStrip::currentState() const
{
    ShownState state;
    state.order = faces.parameters.getOrder();
    state.onMask = 0;

    for (int m = 0; m < chain::slotCount; ++m)
        state.onMask |= faces.parameters.isModuleOn (m) ? (1 << m) : 0;

    state.selected = selected;
    return state;
}

bool ChainStrip::needsRepaint() const
{
    // painted starts with onMask −1, which has bits no real mask sets, so the first check always
    // asks for a paint.
    return ! (currentState() == painted);
}

void ChainStrip::repaintIfChanged()
{
    if (needsRepaint())
        repaint();
}

void ChainStrip::mouseMove (const juce::MouseEvent& e)
{
    const auto g = geometry();
    // The hand cursor shows only over the dot of the slot under the pointer.
    const bool onDot = g.dotHitArea (g.slotAt (e.position)).contains (e.position);
    setMouseCursor (onDot ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
}

void ChainStrip::mouseDown (const juce::MouseEvent& e)
{
    // dragTarget starts at the pressed slot, so no insertion bar shows before the pointer moves.
    pressedSlot = dragTarget = slotAt (e.position);
    pressedModule = faces.parameters.getOrder()[(size_t) pressedSlot];
    downPosition = e.position;
    dragging = false;
}

void ChainStrip::mouseDrag (const juce::MouseEvent& e)
{
    if (pressedSlot < 0)
        return;

    if (! dragging)
    {
        // Until the pointer has moved beyond the threshold, the press still counts as a click.
        if (e.position.getDistanceFrom (downPosition) <= chain::dragThreshold)
            return;

        dragging = true;
    }

    dragTarget = slotAt (e.position);
    // The repaint lifts the pressed slot and moves the insertion bar with the pointer.
    repaint();
}

void ChainStrip::mouseUp (const juce::MouseEvent& e)
{
    if (pressedSlot < 0)
        return;

    const auto g = geometry();

    if (dragging)
    {
        // Move the module taken at the press from wherever it stands now; the order may have been
        // changed by the assistant or an AI proposal while the mouse was down.
        const auto order = faces.parameters.getOrder();
        // from equals slotCount when the module is no longer in the order; the check below then
        // drops the move.
        const int from = (int) (std::find (order.begin(), order.end(), pressedModule) - order.begin());

        // A drop is cancelled when it lands on no slot or well outside the strip.
        if (dragTarget >= 0 && from < chain::slotCount && ! g.isFarOutside (e.position))
        {
            const auto moved = chain::moveSlot (order, from, dragTarget);

            // The order is applied only when the move actually changed it, so a drop back in place
            // writes nothing.
            if (moved != order)
                faces.parameters.applyOrder (moved.data());
        }
    }
    else if (g.dotHitArea (pressedSlot).contains (e.position))
    {
        // The dot is tested against the slot pressed, not the one under the release.
        toggleModule (pressedModule);
    }
    else
    {
        // The selection and repaint happen here first; onSelect is then told which module was
        // chosen.
        selected = pressedModule;
        repaint();

        if (onSelect)
            onSelect (pressedModule);
    }

    // Every branch ends here, so the next press starts from reset fields.
    endPress();
}

void ChainStrip::endPress()
{
    dragging = false;
    pressedSlot = dragTarget = pressedModule = -1;
    repaint();
}

void ChainStrip::toggleModule (int module)
{
    if (module < 0 || module >= chain::slotCount)
        return;

    // The switch is the parameter named after the module key plus "_on"; if there is none, nothing
    // happens.
    if (auto* parameter = faces.apvts.getParameter (juce::String (moduleKeys[module]) + "_on"))
    {
        // One begin/end gesture around the write lets the host record the toggle as a single
        // change.
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (faces.parameters.isModuleOn (module) ? 0.0f : 1.0f);
        parameter->endChangeGesture();
    }
}

void ChainStrip::paint (juce::Graphics& g)
{
    const auto geo = geometry();
    // Storing the state before drawing keeps needsRepaint in step with what is on screen.
    painted = currentState();
    const auto order = painted.order;
    const float sw = geo.slotWidth(), p = geo.pitch(), h = geo.height;

    for (int i = 0; i < chain::slotCount; ++i)
    {
        const int m = order[(size_t) i];
        const float x = p * (float) i;
        // While dragging, the slot being moved is drawn 3 px lower.
        const float y0 = dragging && i == pressedSlot ? 3.0f : 0.0f;
        const bool on = (painted.onMask & (1 << m)) != 0;
        const bool sel = m == selected;

        const auto top = sel ? colours::header.brighter (0.2f) : colours::header;
        g.setGradientFill (juce::ColourGradient (top, 0.0f, y0, colours::background, 0.0f, y0 + h, false));
        g.fillRoundedRectangle (x, y0, sw, h, 9.0f);

        g.setColour (sel ? colours::blue : colours::border);
        g.drawRoundedRectangle (x + 0.5f, y0 + 0.5f, juce::jmax (sw - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), 9.0f, sel ? 1.6f : 1.0f);

        if (sel)
        {
            g.setGradientFill (juce::ColourGradient (colours::accent, x, 0.0f, colours::warning, x + sw, 0.0f, false));
            g.fillRoundedRectangle (x + 10.0f, y0 + h - 3.5f, sw - 20.0f, 2.5f, 1.25f);
        }

        // The dot occupies a 16 px box 8 px into the slot, centred vertically: a 12 px filled
        // circle, plus a faint 16 px ring when the module is on.
        const float dx = p * (float) i + 8.0f, dy = h / 2.0f - 8.0f + y0;
        g.setColour (on ? colours::accent : colours::background);
        g.fillEllipse (dx + 2.0f, dy + 2.0f, 12.0f, 12.0f);
        g.setColour (on ? colours::warning : colours::outline);
        g.drawEllipse (dx + 2.0f, dy + 2.0f, 12.0f, 12.0f, 1.2f);

        if (on)
        {
            g.setColour (colours::accent.withAlpha ((juce::uint8) 0x40));
            g.drawEllipse (dx, dy, 16.0f, 16.0f, 2.0f);
        }

        g.setColour (on ? colours::white : colours::muted);
        g.setFont (makeFont (13.0f, bold));
        // The name starts 28 px in, to the right of the dot, and is clipped to the slot's width.
        g.drawText (juce::String::fromUTF8 (moduleDisplayNames[m]),
                    juce::Rectangle<float> (x + 28.0f, y0 + 2.0f, juce::jmax (juce::jmax (sw - 28.0f, 0.0f) - 4.0f, 0.0f), juce::jmax (h - 2.0f, 0.0f)),
                    juce::Justification::centredLeft, true);

        g.setColour (colours::muted.withAlpha ((juce::uint8) 0x99));
        g.setFont (makeFont (9.5f, plain));
        // Positions are shown 1-based in the slot's top-right corner.
        g.drawText (juce::String (i + 1), juce::Rectangle<float> (x + 6.0f, y0 + 4.0f, juce::jmax (sw - 12.0f, 0.0f), juce::jmax (h - 8.0f, 0.0f)),
                    juce::Justification::topRight, true);
    }

    // The bar appears only once the target differs from the slot that was taken.
    if (dragging && dragTarget >= 0 && dragTarget != pressedSlot)
    {
        const float xm = chain::insertionBarX (geo, pressedSlot, dragTarget);
        g.setColour (colours::accent);
        g.fillRoundedRectangle (xm - chain::insertionBarWidth / 2.0f, 2.0f, chain::insertionBarWidth, h - 4.0f, 1.5f);
    }
}
} // namespace ui
