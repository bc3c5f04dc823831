#pragma once

#include <juce_core/juce_core.h>

// Files that hold a secret (the bridge's access token) must never be readable by other users,
// not even for the moment between creating and restricting them. On Windows the user's
// application-data folder is private already; there these fall back to JUCE's plain file calls.
namespace bridge
{
    /** Creates the folder (and its parents) if missing and makes the folder itself accessible to
        its owner only (0700). Its parents keep the usual permissions. False, and the folder left
        as it is, when another user owns it (FolderOwner). */
    bool createPrivateFolder (const juce::File& folder);

    /** Replaces the target with the text in one step: the text goes into a hidden temporary file
        beside it, created readable and writable by the owner only (0600) before anything is
        written, which is then renamed over the target. Readers never see a half-written file.
        False (and the old target untouched) when anything fails. */
    bool replaceWithPrivateText (const juce::File& target, const juce::String& text);
} // namespace bridge
