#pragma once

#include <juce_core/juce_core.h>

#include <memory>

class AiBridge;
struct ProcessorFaces;

// What the processor does with its AI bridge, declared here and defined on the bridge's floor
// (bridge/plugin/AiBridgeLink.cpp), so that the processor never includes the bridge.

/** Deletes the bridge where its type is known. */
struct AiBridgeRelease
{
    void operator() (AiBridge* bridge) const noexcept;
};

using AiBridgeOwner = std::unique_ptr<AiBridge, AiBridgeRelease>;

/** A bridge for the processor behind the faces, switched off (message thread). */
AiBridgeOwner createAiBridge (const ProcessorFaces& faces);

/** The bridge listens and serves (any thread). */
bool isAiBridgeOn (const AiBridge& bridge);

/** Switches the bridge on or off (message thread); logFailure says whether a failing switch-on
    writes its log line. */
void switchAiBridge (AiBridge& bridge, bool on, bool logFailure);

/** AI changes wait for the user's confirmation (message thread). */
void setAiBridgeConfirmation (AiBridge& bridge, bool confirm);

/** The host's track name for the announcement (any thread). */
void setAiBridgeTrackName (AiBridge& bridge, const juce::String& name);
