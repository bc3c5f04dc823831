/*
 * Builds the path lists for restoring and saving reference songs from plain string arrays: the
 * player's current paths, the saved list, and the kept paths that are not yet in the player.
 * planReferenceRestore trims a saved list before loading, mergeKeptReferencePaths puts kept paths
 * back next to their saved neighbours, and storedReferencePaths cuts that merge to capacity.
 */
#include "processor/ReferencePlayerPaths.h"

juce::StringArray mergeKeptReferencePaths (const juce::StringArray& playerPaths, const juce::StringArray& saved,
                                           const juce::StringArray& kept)
{
    auto merged = playerPaths;

    for (int s = 0; s < saved.size(); ++s)
    {
        const auto& path = saved[s];

        if (! kept.contains (path) || merged.contains (path))
            continue;

        int insertAt = 0;

        // Scans back for the nearest earlier saved path already in merged; for example saved A B
        // C, merged A C and B kept puts B at index 1, after A.
        for (int before = s - 1; before >= 0; --before)
        {
            const auto found = merged.indexOf (saved[before]);

            if (found >= 0)
            {
                insertAt = found + 1;
                break;
            }
        }

        merged.insert (insertAt, path);
    }

    return merged;
}

ReferenceRestorePlan planReferenceRestore (const juce::StringArray& saved, const juce::StringArray& playerPaths, int capacity)
{
    ReferenceRestorePlan plan;
    plan.songs = saved;
    plan.songs.removeDuplicates (false);
    plan.songs.removeEmptyStrings();
    // Keeps the last capacity entries; a negative capacity counts as zero and removes every entry.
    plan.songs.removeRange (0, plan.songs.size() - std::max (capacity, 0));

    for (const auto& path : plan.songs)
        if (! playerPaths.contains (path) && juce::File::isAbsolutePath (path))
            plan.load.add (path);

    return plan;
}

juce::StringArray storedReferencePaths (const juce::StringArray& playerPaths, const juce::StringArray& saved,
                                        juce::StringArray& kept, int capacity)
{
    auto stored = mergeKeptReferencePaths (playerPaths, saved, kept);

    // Only paths not in the player are removed, and i stays put after a removal because the next
    // entry slides into its place; the loop stops once the size fits or the list runs out.
    for (int i = 0; i < stored.size() && stored.size() > capacity;)
    {
        if (! playerPaths.contains (stored[i]))
        {
            kept.removeString (stored[i]);
            stored.remove (i);
        }
        else
        {
            ++i;
        }
    }

    return stored;
}
