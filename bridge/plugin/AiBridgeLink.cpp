/*
 * Gives the processor code free functions to create, delete, switch and configure an AiBridge; the
 * owner's deleter frees it with delete.
 */
#include "processor/AiBridgeLink.h"

#include "bridge/plugin/AiBridge.h"

void AiBridgeRelease::operator() (AiBridge* bridge) const noexcept { delete bridge; }

AiBridgeOwner createAiBridge (const ProcessorFaces& faces) { return AiBridgeOwner (new AiBridge (faces)); }

bool isAiBridgeOn (const AiBridge& bridge) { return bridge.enabled.load(); }

void switchAiBridge (AiBridge& bridge, bool on, bool logFailure)
{
    // Stored before setEnabled so that the switch sees the current logging choice.
    bridge.logSwitchOnFailures = logFailure;
    bridge.setEnabled (on);
}

void setAiBridgeConfirmation (AiBridge& bridge, bool confirm) { bridge.confirmProposals = confirm; }

void setAiBridgeTrackName (AiBridge& bridge, const juce::String& name) { bridge.setTrackName (name); }
