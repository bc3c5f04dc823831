#pragma once

#include <juce_graphics/juce_graphics.h>

// What the header's buttons show, as plain functions of the processor's state.
namespace ui::header
{
    /** The listening button shown as on: 2 (Referenz) when "ref_listen" is on, else 1 (Original)
        when "compare" is on, else 0 (Master). */
    inline int shownListenMode (bool refListen, bool compare) { return refListen ? 2 : (compare ? 1 : 0); }

    /** "Referenz-Player", followed by " · n" when n songs are loaded. */
    juce::String referenceButtonText (int loadedTracks);

    struct BridgeButtonLook
    {
        juce::String text;
        juce::Colour fill, textColour;
    };

    /** Waiting proposals in accent with their count, a switched-on bridge in translucent blue
        ("bereit"), a switched-off bridge in the idle button colour. */
    BridgeButtonLook bridgeButtonLook (int pendingProposals, bool bridgeEnabled);

    /** "Hört zu … n %" while listening, "Stimmt ab … n %" while fine-tuning the output, else
        "Mastering-Assistent"; n is the progress in percent rounded half to even. */
    juce::String assistantButtonText (int assistantState, float progress);

    /** The bridge overlay opens by itself when proposals wait, it is hidden and their number
        changed since the previous tick. */
    inline bool shouldOpenBridgeOverlay (int pending, bool overlayVisible, int lastPending)
    {
        return pending > 0 && ! overlayVisible && pending != lastPending;
    }
} // namespace ui::header
