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

ReferenceRestorePlan planReferenceRestore (const juce::StringArray& saved, const juce::StringArray& playerPaths,
                                           const std::function<bool (const juce::String&)>& exists, int capacity)
{
    auto unique = saved;
    unique.removeDuplicates (false);
    unique.removeEmptyStrings();

    juce::Array<bool> present, taken;

    for (const auto& path : unique)
    {
        present.add (playerPaths.contains (path) || exists (path));
        taken.add (false);
    }

    // Songs the user can hear come first, then missing songs fill what room is left; both from the end.
    int room = capacity;

    for (const bool takePresent : { true, false })
        for (int i = unique.size(); --i >= 0 && room > 0;)
            if (present[i] == takePresent)
            {
                taken.set (i, true);
                --room;
            }

    ReferenceRestorePlan plan;

    for (int i = 0; i < unique.size(); ++i)
    {
        if (! taken[i])
            continue;

        plan.songs.add (unique[i]);

        if (present[i] && ! playerPaths.contains (unique[i]))
            plan.load.add (unique[i]);
    }

    return plan;
}

juce::StringArray storedReferencePaths (const juce::StringArray& playerPaths, const juce::StringArray& saved,
                                        juce::StringArray& kept, int capacity)
{
    auto stored = mergeKeptReferencePaths (playerPaths, saved, kept);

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
