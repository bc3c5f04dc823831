/*
 * Builds the German strings that the equaliser panel and its curve editor show. Type, placement
 * and slope names come from fixed tables indexed by number, and out-of-range indices give an empty
 * name or a clamped slope. describeBand joins a band's number, type, frequency, gain, Q or slope,
 * dynamics, channel and on state with the middle-dot separator. The tooltips and status lines
 * combine fixed hint text with the modifier name, which is chosen per platform.
 */
#include "ui/panels/EqTexts.h"
#include "processor/GermanText.h"

#include "ui/widgets/Painters.h"

#include <cmath>

namespace ui::eq
{
namespace
{

    // The index is the band type number; typeName accepts only 0 to 6.
    const char* const typeNames[] = { "Glocke", "Low Shelf", "High Shelf", "Low Cut", "High Cut", "Notch", "Bandpass" };
    const char* const placementNames[] = { "Stereo", "Links", "Rechts", "Mid", "Side" };
    // Indexed with a clamp to 0 to 5, so for example index 9 gives 48.
    constexpr int slopes[] = { 6, 12, 18, 24, 36, 48 };

    const char* const dot = " \xc2\xb7 "; // " · "
} // namespace

// Chosen at compile time by the target platform.
juce::String dynamicsModifierName()
{
#if JUCE_LINUX || JUCE_BSD
    return "Strg";
#else
    return "Alt";
#endif
}

juce::String typeName (int type)
{
    return type >= 0 && type < 7 ? juce::String (typeNames[type]) : juce::String();
}

int slopeDbPerOctave (int slopeIndex)
{
    return slopes[juce::jlimit (0, 5, slopeIndex)];
}

juce::String placementName (int placement)
{
    return placement >= 0 && placement < 5 ? juce::String (placementNames[placement]) : juce::String();
}

juce::String describeBand (int band, const EqBandSettings& s)
{
    // Treats every type from bell to high shelf as a gain type, so it relies on those type values
    // being contiguous.
    const bool gainType = s.type >= eqBell && s.type <= eqHighShelf;
    const bool cut = s.type == eqLowCut || s.type == eqHighCut;

    auto text = "Band " + juce::String (band + 1) + utf8 (dot) + typeName (s.type) + utf8 (dot) + ui::formatFrequency (s.freqHz);

    // The plus sign appears only above 0.04 dB, so 0.04 gives "0.0" and 0.06 gives "+0.1";
    // negative values bring their own minus.
    if (gainType)
        text << utf8 (dot) << (s.gainDb > 0.04f ? "+" : "") << juce::String (s.gainDb, 1) << " dB";

    // Cut types show their slope instead of Q: for example, slope index 1 gives "12 dB/Okt".
    if (cut)
        text << utf8 (dot) << slopeDbPerOctave (s.slopeIndex) << " dB/Okt";
    else
        text << utf8 (dot) << "Q " << juce::String (s.q, 2);

    // Shown only for gain types whose range exceeds 0.05 dB. For example, a range of −3 with a
    // threshold of −20 gives "Dynamik -3.0 dB ab -20.0 dB".
    if (gainType && std::abs (s.rangeDb) > 0.05f)
        text << utf8 (dot) << "Dynamik " << (s.rangeDb > 0.0f ? "+" : "") << juce::String (s.rangeDb, 1) << " dB ab "
             << juce::String (s.thresholdDb, 1) << " dB";

    // The summed curve adds bands that work on different channels; the box says which one.
    if (s.placement != placeStereo)
        text << utf8 (dot) << placementName (s.placement);

    // Inactive bands get the suffix regardless of type.
    if (! s.active)
        text << " (aus)";

    return text;
}

juce::String handleTooltip()
{
    return utf8 ("Ziehen: Frequenz/Gain \xc2\xb7 ") + dynamicsModifierName()
           + utf8 (" ziehen: Dynamik \xc2\xb7 Mausrad: Q \xc2\xb7 Doppelklick: l\xc3\xb6schen");
}

juce::String plotTooltip (float freqHz, float gainDb)
{
    return ui::formatFrequency (freqHz) + utf8 (dot) + juce::String (gainDb, 1) + utf8 (" dB \xc2\xb7 Doppelklick: Band setzen");
}

juce::String emptyTitle()
{
    return "Doppelklick in die Kurve setzt ein Band";
}

juce::String emptyHint()
{
    return utf8 ("Ziehen: Frequenz und Gain \xc2\xb7 Mausrad: Q \xc2\xb7 ") + dynamicsModifierName()
           + utf8 (" ziehen: Dynamik \xc2\xb7 Rechtsklick: Typ und Kanal \xc2\xb7 Doppelklick auf Band: l\xc3\xb6schen");
}

juce::String statusText (int band, bool active)
{
    return "Band " + juce::String (band + 1) + (active ? juce::String() : utf8 (" \xc2\xb7 ausgeschaltet"))
           + utf8 (" \xc2\xb7 Ziehen im Bild: Frequenz/Gain \xc2\xb7 Mausrad: Q \xc2\xb7 ") + dynamicsModifierName()
           + " ziehen: Dynamik";
}

juce::String noBandStatus()
{
    return utf8 ("Kein Band ausgew\xc3\xa4hlt \xe2\x80\x93 Doppelklick in die Kurve oder auf eine Nummer klicken");
}

juce::String bandButtonTooltip (int band)
{
    return "Band " + juce::String (band + 1) + utf8 (" w\xc3\xa4hlen (ein unbenutztes Band wird als Glocke angelegt)");
}
} // namespace ui::eq
