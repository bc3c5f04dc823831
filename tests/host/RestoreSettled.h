#pragma once

#include "helpers/WaitUntil.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

// A restored plug-in completes its state on the timer of its own message thread: the reference
// player's record stays "ausstehend" until the saved songs have loaded, then the timer selects the
// saved song and writes the record, all in one tick. The host cannot step that thread, so it
// polls the saved state for that event.
namespace host
{
    /** The plug-in's own state once both records of a restore are in it. */
    inline bool restoreIsSettled (const juce::XmlElement* ownState)
    {
        const auto* player = ownState != nullptr ? ownState->getChildByName ("REFPLAYER") : nullptr;
        return player != nullptr && player->getIntAttribute ("ausstehend", 0) == -1 && ownState->getChildByName ("MATCH") != nullptr;
    }

    /** Reads the own state until the restore has settled (after which it never changes by
        itself); false when the watchdog time ran out first. */
    inline bool waitUntilRestoreSettled (const std::function<std::unique_ptr<juce::XmlElement>()>& readOwnState,
                                         int watchdogMs = 30000)
    {
        return testing_support::waitUntil ([&] { return restoreIsSettled (readOwnState().get()); }, watchdogMs, 10);
    }
} // namespace host
