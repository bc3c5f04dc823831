#pragma once

// JUCE's own windows (the standalone program's window and its audio settings, message boxes)
// take their texts through juce::translate with the English text as key. These are the German ones.
namespace processor
{
    /** Adds the German texts to the translations in use, keeping any the host set already. Cheap
        to call again: does nothing once German texts are in place. Message thread only. */
    void useGermanJuceTexts();
} // namespace processor
