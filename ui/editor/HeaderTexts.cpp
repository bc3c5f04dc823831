/*
 * Builds the header buttons' labels and colours as plain functions of numbers taken from the
 * processor's state, so the editor's clock can call them on every tick without touching any
 * component. Each function returns a fresh value and keeps no state between calls.
 */
#include "ui/editor/HeaderTexts.h"
#include "processor/GermanText.h"

#include "ui/widgets/Palette.h"

#include <cmath>

namespace ui::header
{
namespace
{
}

juce::String referenceButtonText (int loadedTracks)
{
    const auto text = utf8 ("Referenz-Player");
    // A count of zero or below shows the bare name; with 3 loaded songs the separator and the
    // number 3 are appended.
    return loadedTracks <= 0 ? text : text + utf8 (" \xc2\xb7 ") + juce::String (loadedTracks);
}

BridgeButtonLook bridgeButtonLook (int pendingProposals, bool bridgeEnabled)
{
    const auto name = utf8 ("KI-Br\xc3\xbc" "cke");

    // Waiting proposals take precedence over the enabled state; a count of 1 takes the singular
    // word, 2 or more take the plural.
    if (pendingProposals >= 1)
        return { name + utf8 (" \xc2\xb7 ") + juce::String (pendingProposals) + (pendingProposals == 1 ? " Vorschlag" : utf8 (" Vorschl\xc3\xa4ge")),
                 colours::accent, colours::background };

    if (bridgeEnabled)
        return { name + utf8 (" \xc2\xb7 bereit"), colours::withAlphaFraction (colours::blue, 0.35f), colours::text };

    return { name, colours::faintWhite, colours::text };
}

juce::String assistantButtonText (int assistantState, float progress)
{
    // std::nearbyint rounds halves to the even neighbour in the default rounding mode.
    const int percent = (int) std::nearbyint (progress * 100.0f);

    if (assistantState == 1)
        return utf8 ("H\xc3\xb6rt zu \xe2\x80\xa6 ") + juce::String (percent) + " %";

    if (assistantState == 3)
        return utf8 ("Stimmt ab \xe2\x80\xa6 ") + juce::String (percent) + " %";

    return utf8 ("Mastering-Assistent");
}
} // namespace ui::header
