#pragma once

#include <juce_core/juce_core.h>

// Whose folder the announcement folder is. Its files carry the access token and tell the bridge
// program where to send requests: a folder another user owns is refused, as ssh refuses such a
// folder, because its owner could rename, replace or plant files in it whatever its permissions.
// The plug-in's bridge and the bridge program both ask here. Uses juce_core only.
namespace bridge
{
    enum class FolderOwner
    {
        missing,  ///< nothing there yet (creating it makes it ours)
        ours,     ///< owned by the user this process runs as
        foreign   ///< owned by another user, or a link to something that is
    };

    /** The platform's answer. POSIX compares the owner of the entry and of what it leads to with
        the effective user id; a Windows port supplies its own comparison of the owner with the
        process token's user (until then every existing folder counts as ours there, the user's
        application-data folder being private already). */
    FolderOwner folderOwner (const juce::File& folder);

    /** Empty when the folder may be used; otherwise the German refusal that names the folder. */
    juce::String foreignFolderRefusal (const juce::File& folder);
} // namespace bridge
