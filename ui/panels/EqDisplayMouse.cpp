// The curve editor under the mouse: picking, dragging, the wheel, double-click and the band menu.
// Every change reaches the host inside a change gesture.

#include "ui/panels/EqDisplay.h"

#include "assistant/ModuleTable.h"
#include "processor/ParameterControl.h"
#include "ui/panels/EqTexts.h"

#include <cmath>

namespace
{
    namespace menuIds
    {
        // Ids start at 1 because the async callback receives 0 when the menu closes without a
        // choice.
        constexpr int firstType = 1;   // 1 … 7: type = id − 1
        constexpr int firstSlope = 20; // 20 … 25: slope = id − 20
        constexpr int firstPlace = 30; // 30 … 34: place = id − 30
        constexpr int active = 40;
        constexpr int remove = 41;
    } // namespace menuIds

    // Either Ctrl or Alt switches drag and wheel to the dynamics range.
    bool dynamicsModifier (const juce::ModifierKeys& keys) { return keys.isCtrlDown() || keys.isAltDown(); }

    juce::RangedAudioParameter* bandParameter (const ProcessorFaces& faces, int band, const char* suffix)
    {
        // Out-of-range bands, including −1 for no selection, yield null, so every helper built on
        // this does nothing for them.
        if (band < 0 || band >= ui::eq::bandCount)
            return nullptr;

        return faces.apvts.getParameter (makeEqBandParamId (band, suffix));
    }
} // namespace

//==============================================================================
bool EqDisplay::isBandUsed (int band) const
{
    return band >= 0 && band < ui::eq::bandCount && faces.parameters.isEqBandUsed (band);
}

void EqDisplay::beginBandGesture (int band, const char* suffix)
{
    if (auto* parameter = bandParameter (faces, band, suffix))
        parameter->beginChangeGesture();
}

void EqDisplay::endBandGesture (int band, const char* suffix)
{
    if (auto* parameter = bandParameter (faces, band, suffix))
        parameter->endChangeGesture();
}

void EqDisplay::setBandValue (int band, const char* suffix, float value)
{
    auto* parameter = bandParameter (faces, band, suffix);

    // Non-finite values are dropped; others are given in the parameter's own units and converted
    // to its 0 … 1 range for the host.
    if (parameter == nullptr || ! std::isfinite (value))
        return;

    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

float EqDisplay::getBandValue (int band, const char* suffix) const
{
    auto* parameter = bandParameter (faces, band, suffix);
    // Returns real units; a missing parameter reads as 0.
    return parameter != nullptr ? parameter->convertFrom0to1 (parameter->getValue()) : 0.0f;
}

void EqDisplay::setBandValueAsGesture (int band, const char* suffix, float value)
{
    // A one-off change wrapped in its own begin and end for the host.
    beginBandGesture (band, suffix);
    setBandValue (band, suffix, value);
    endBandGesture (band, suffix);
}

//==============================================================================
void EqDisplay::selectBand (int band)
{
    // Reselecting the same band neither calls back nor repaints.
    if (band == selectedBand)
        return;

    selectedBand = band;

    if (onBandSelected)
        onBandSelected (band);

    repaint();
}

int EqDisplay::bandAt (juce::Point<float> p) const
{
    std::array<juce::Point<float>, ui::eq::bandCount> handles;
    std::array<bool, ui::eq::bandCount> used {};

    // Handle positions come from the current parameters on every call.
    for (int n = 0; n < ui::eq::bandCount; ++n)
    {
        used[(size_t) n] = isBandUsed (n);
        handles[(size_t) n] = handlePosition (n);
    }

    return ui::eq::pickBand (handles, used, selectedBand, p);
}

int EqDisplay::addBandAt (juce::Point<float> p)
{
    std::array<bool, ui::eq::bandCount> used {};

    for (int n = 0; n < ui::eq::bandCount; ++n)
        used[(size_t) n] = isBandUsed (n);

    const int band = ui::eq::firstUnusedBand (used);

    // With all eight bands in use nothing is created.
    if (band < 0)
        return -1;

    const auto created = ui::eq::newBandAt (mapping(), p);
    // Every value the new band needs is written, each in its own gesture, with "used" last so the
    // band counts as used only once its values are in place.
    setBandValueAsGesture (band, "type", (float) created.type);
    setBandValueAsGesture (band, "freq", created.freqHz);
    setBandValueAsGesture (band, "gain", created.gainDb);
    setBandValueAsGesture (band, "q", created.q);
    setBandValueAsGesture (band, "range", 0.0f);
    setBandValueAsGesture (band, "on", 1.0f);
    setBandValueAsGesture (band, "place", 0.0f);
    setBandValueAsGesture (band, "used", 1.0f);

    if (band != selectedBand)
    {
        selectedBand = band;

        if (onBandSelected)
            onBandSelected (band);

        repaint();
    }

    return band;
}

//==============================================================================
void EqDisplay::mouseMove (const juce::MouseEvent& e)
{
    const int band = bandAt (e.position);

    // Repaints only when the hovered band changes, not on every move.
    if (band != hoverBand)
    {
        hoverBand = band;
        repaint();
    }

    const auto map = mapping();

    // A handle shows its own tooltip, empty plot shows the frequency and gain under the pointer,
    // and the margins show none.
    if (band >= 0)
        setTooltip (ui::eq::handleTooltip());
    else if (map.contains (e.position))
        setTooltip (ui::eq::plotTooltip (map.xToFrequency (e.position.x), map.yToGain (e.position.y)));
    else
        setTooltip ({});
}

void EqDisplay::mouseExit (const juce::MouseEvent&)
{
    hoverBand = -1;
    repaint();
}

void EqDisplay::mouseDown (const juce::MouseEvent& e)
{
    // A press that arrives while a drag is still open (a lost mouse-up) closes that drag first,
    // so the host never sees a gesture without its end.
    if (dragBand >= 0)
        mouseUp (e);

    const int band = bandAt (e.position);

    // A press on empty space starts no drag and leaves the selection as it is.
    if (band < 0)
    {
        dragBand = -1;
        return;
    }

    selectBand (band);

    // A popup-menu click selects the band and opens its menu without starting a drag.
    if (e.mods.isPopupMenu())
    {
        showBandMenu (band);
        return;
    }

    dragBand = band;
    dragDynamics = dynamicsModifier (e.mods);
    pressPosition = e.position;
    // Start values are kept so every drag event computes from the press instead of adding up
    // per-event offsets and their rounding.
    dragStartFreq = getBandValue (band, "freq");
    dragStartGain = getBandValue (band, "gain");
    dragStartRange = getBandValue (band, "range");

    // The modifier is read once, at the press: the gestures opened here are the ones mouseDrag
    // writes and endDrag closes, even if keys change mid-drag.
    if (dragDynamics)
    {
        beginBandGesture (band, "range");
    }
    else
    {
        beginBandGesture (band, "freq");
        beginBandGesture (band, "gain");
    }
}

void EqDisplay::mouseDrag (const juce::MouseEvent& e)
{
    if (dragBand < 0)
        return;

    // The type is read on each event, since it decides whether gain moves.
    const int type = (int) getBandValue (dragBand, "type");
    // Offsets are measured from the press position, not from the previous event.
    const auto result = ui::eq::dragBand (mapping(), type, dragStartFreq, dragStartGain, dragStartRange, e.position.x - pressPosition.x,
                                          e.position.y - pressPosition.y, e.mods.isShiftDown(), dragDynamics);

    // Only the parameters whose gestures the press opened are written.
    if (dragDynamics)
    {
        if (result.writesRange)
            setBandValue (dragBand, "range", result.rangeDb);
    }
    else
    {
        if (result.writesFreq)
            setBandValue (dragBand, "freq", result.freqHz);

        if (result.writesGain)
            setBandValue (dragBand, "gain", result.gainDb);
    }

    repaint();
}

void EqDisplay::mouseUp (const juce::MouseEvent&)
{
    // A release without an open drag, such as after a menu click, changes nothing.
    if (dragBand < 0)
        return;

    endDrag();
    repaint();
}

void EqDisplay::endDrag()
{
    if (dragBand < 0)
        return;

    // Closes exactly the gestures mouseDown opened, chosen by the same dragDynamics flag.
    if (dragDynamics)
    {
        endBandGesture (dragBand, "range");
    }
    else
    {
        endBandGesture (dragBand, "freq");
        endBandGesture (dragBand, "gain");
    }

    // Reset last so a second call, such as from the destructor after mouseUp, does nothing.
    dragBand = -1;
}

void EqDisplay::mouseDoubleClick (const juce::MouseEvent& e)
{
    const int band = bandAt (e.position);

    if (band >= 0)
    {
        // A double-click can follow a press that opened a drag: close it before the band goes.
        if (dragBand >= 0)
            mouseUp (e);

        // Removing only clears "used"; the band's other values stay as they are.
        setBandValueAsGesture (band, "used", 0.0f);

        if (band == selectedBand)
            selectBand (-1);

        // Hover and drag state refer to the band just removed, so both are cleared.
        hoverBand = -1;
        dragBand = -1;
        repaint();
        return;
    }

    // A double-click in the margins, outside the plot, adds nothing.
    if (mapping().contains (e.position))
        addBandAt (e.position);
}

void EqDisplay::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    int band = bandAt (e.position);

    // Away from any handle the wheel acts on the selected band; with none selected, nothing
    // happens.
    if (band < 0)
        band = selectedBand;

    if (! isBandUsed (band))
        return;

    const float delta = wheel.isReversed ? -wheel.deltaY : wheel.deltaY;

    // Each wheel event is a complete gesture of its own.
    if (dynamicsModifier (e.mods))
        setBandValueAsGesture (band, "range", ui::eq::wheelRange (getBandValue (band, "range"), delta));
    else
        setBandValueAsGesture (band, "q", ui::eq::wheelQ (getBandValue (band, "q"), delta));

    repaint();
}

//==============================================================================
juce::PopupMenu EqDisplay::buildBandMenu (int band) const
{
    const auto s = faces.parameters.getEqBandSettings (band);
    const auto utf8 = [] (const char* text) { return juce::String::fromUTF8 (text); };

    juce::PopupMenu menu;
    menu.addSectionHeader ("Band " + juce::String (band + 1));

    // Item ids 1 … 7 stand for types 0 … 6, with the current type ticked.
    for (int type = 0; type < 7; ++type)
        menu.addItem (menuIds::firstType + type, ui::eq::typeName (type), true, s.type == type);

    juce::PopupMenu slopes;
    for (int i = 0; i < 6; ++i)
        slopes.addItem (menuIds::firstSlope + i, juce::String (ui::eq::slopeDbPerOctave (i)) + " dB/Okt", true, s.slopeIndex == i);

    // The slope submenu is enabled only for Low Cut and High Cut.
    menu.addSubMenu ("Steilheit", slopes, s.type == eqLowCut || s.type == eqHighCut);

    juce::PopupMenu places;
    for (int i = 0; i < 5; ++i)
        places.addItem (menuIds::firstPlace + i, ui::eq::placementName (i), true, s.placement == i);

    menu.addSubMenu ("Kanal", places);
    menu.addSeparator();
    menu.addItem (menuIds::active, "Aktiv", true, getBandValue (band, "on") > 0.5f);
    // The literal holds UTF-8 bytes, so it goes through fromUTF8.
    menu.addItem (menuIds::remove, utf8 ("Band l\xc3\xb6schen"));
    return menu;
}

void EqDisplay::showBandMenu (int band)
{
    auto menu = buildBandMenu (band);

    // The menu lives inside the editor's window and draws with the editor's look-and-feel (a menu
    // window of its own would fall back to the framework's default look).
    menu.setLookAndFeel (&getLookAndFeel());
    // menuOpen is part of the repaint key and tells the destructor to dismiss the menu; only the
    // callback resets it.
    menuOpen = true;

    // The callback can run after the display is gone, and the SafePointer then turns it into
    // nothing. The band is captured as it was when the menu opened.
    juce::Component::SafePointer<EqDisplay> safeThis (this);
    const auto options = juce::PopupMenu::Options()
                             .withTargetComponent (this)
                             .withMousePosition()
                             .withParentComponent (getTopLevelComponent());
    menu.showMenuAsync (options,
                        [safeThis, band] (int result)
                        {
                            if (safeThis != nullptr)
                            {
                                safeThis->menuOpen = false;
                                safeThis->applyBandMenuChoice (band, result);
                            }
                        });
}

void EqDisplay::applyBandMenuChoice (int band, int result)
{
    // A result of 0 means the menu closed without a choice.
    if (result == 0 || band < 0 || band >= ui::eq::bandCount)
        return;

    // Each id range maps back to a value by subtracting its first id.
    if (result >= menuIds::firstType && result < menuIds::firstType + 7)
        setBandValueAsGesture (band, "type", (float) (result - menuIds::firstType));
    else if (result >= menuIds::firstSlope && result < menuIds::firstSlope + 6)
        setBandValueAsGesture (band, "slope", (float) (result - menuIds::firstSlope));
    else if (result >= menuIds::firstPlace && result < menuIds::firstPlace + 5)
        setBandValueAsGesture (band, "place", (float) (result - menuIds::firstPlace));
    else if (result == menuIds::active)
        setBandValueAsGesture (band, "on", getBandValue (band, "on") > 0.5f ? 0.0f : 1.0f);
    else if (result == menuIds::remove)
    {
        setBandValueAsGesture (band, "used", 0.0f);

        // Removing the selected band also clears the selection.
        if (band == selectedBand)
            selectBand (-1);
    }

    repaint();
}
