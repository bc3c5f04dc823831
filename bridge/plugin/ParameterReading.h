#pragma once

#include "bridge/plugin/Proposal.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

// Parameter values as the AI client sees them: in the parameter's own units (dB, Hz, %, choice
// index, switch 0/1), snapped to its legal values, and names and texts cut to what the replies carry.
namespace bridge
{
    constexpr int maxNameLength = 64;

    /** The current value in the parameter's units, snapped to its legal values. */
    float currentPlainValue (const juce::RangedAudioParameter& parameter);

    /** The default value in the parameter's units, snapped to its legal values. */
    float defaultPlainValue (const juce::RangedAudioParameter& parameter);

    /** The display text of a value in the parameter's units, at most 64 characters. */
    juce::String textForPlainValue (const juce::RangedAudioParameter& parameter, float value);

    /** Sets the change's "from" (value and text) to the parameter's value now. */
    void takeCurrentValueAsFrom (ProposalChange& change, const juce::RangedAudioParameter& parameter);

    /** The parameter's name, at most 64 characters. */
    juce::String shortName (const juce::RangedAudioParameter& parameter);

    /** The description "einstellungen" lists: id, name, wert, text, then the options (choice), the
        kind (switch) or min and max, then the default. */
    juce::var describeParameter (const juce::RangedAudioParameter& parameter);

    /** The option texts of a choice parameter, index 0 first; empty for any other parameter. */
    juce::StringArray choiceOptions (const juce::RangedAudioParameter* parameter);

    /** The value in the parameter's units that a display text names ("text" of a change). A
        choice takes one of its option texts (case ignored), a switch its own two texts or on/off,
        yes/no, true/false, 1/0; any other text of theirs gives nothing, so that it never turns
        into the first option. Any other parameter takes a text that is a number as a whole, with
        a decimal point or comma as its typed values are read, and at most the parameter's own
        unit, for a frequency also a "k" for thousands ("-3,5 dB", "1,5 kHz", "3k"); the number is
        returned as written, outside the range too. Any other text ("3 dB lauter", "1e1") gives
        nothing, so that a phrase never reads as its leading number. */
    std::optional<double> readValueText (const juce::RangedAudioParameter& parameter, const juce::var& text);

    /** The texts readValueText takes for a choice (its options) or a switch (its two texts, off
        first); empty for any other parameter. */
    juce::StringArray allowedValueTexts (const juce::RangedAudioParameter& parameter);

    /** Whether readValueText wants a number (any parameter that is no choice and no switch). */
    bool takesNumberText (const juce::RangedAudioParameter& parameter);

    /** The parameter's range as it shows its ends, "-24.0 dB bis +24.0 dB". */
    juce::String rangeText (const juce::RangedAudioParameter& parameter);

    /** Texts as a JSON array. */
    juce::Array<juce::var> textArray (const juce::StringArray& texts);

    /** The client's reason for a proposal ("begruendung"), its first 600 characters. */
    juce::String readReason (const juce::var& parameter);

    /** A number sent by the client: a JSON number, a switch (true/false) or a text that is a
        number as a whole ("-3.5", " 2 "). Anything else, and any non-finite number, gives nothing,
        so that "abc" is never read as 0. */
    std::optional<double> readRequestNumber (const juce::var& value);
} // namespace bridge
