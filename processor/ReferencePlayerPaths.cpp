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
