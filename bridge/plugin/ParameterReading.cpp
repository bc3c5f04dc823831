/*
 * Converts parameters between their normalised values and the plain units the client sees, and
 * reads client values back. Current and default values both go through plainFromNormalised, which
 * clamps to 0…1, converts and snaps. readValueText and readRequestNumber turn client text or JSON
 * into a plain number, or nothing. describeParameter and rangeText build the objects and texts the
 * replies carry.
 */
#include "bridge/plugin/ParameterReading.h"

#include "bridge/plugin/BridgeTexts.h"
#include "bridge/plugin/BridgeValues.h"
#include "bridge/plugin/EchoText.h"
#include "bridge/plugin/InstanceProtocol.h"
#include "bridge/plugin/RequestTexts.h"
#include "processor/ValueText.h"

#include <cmath>

namespace bridge
{
    namespace
    {
        float plainFromNormalised (const juce::RangedAudioParameter& parameter, float normalised)
        {
            const auto& range = parameter.getNormalisableRange();
            // Clamping first keeps a stray normalised value from mapping past the range ends.
            // Snapping then lands on a legal step: with an interval of 0.5, a converted 3.3
            // becomes 3.5.
            return range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, normalised)));
        }
    } // namespace

    // getValue and getDefaultValue are both normalised, so both share one conversion.
    float currentPlainValue (const juce::RangedAudioParameter& parameter)
    {
        return plainFromNormalised (parameter, parameter.getValue());
    }

    float defaultPlainValue (const juce::RangedAudioParameter& parameter)
    {
        return plainFromNormalised (parameter, parameter.getDefaultValue());
    }

    juce::String textForPlainValue (const juce::RangedAudioParameter& parameter, float value)
    {
        // substring bounds the text even where getText returns more than the length it was asked
        // for.
        return parameter.getText (parameter.convertTo0to1 (value), maxNameLength).substring (0, maxNameLength);
    }

    void takeCurrentValueAsFrom (ProposalChange& change, const juce::RangedAudioParameter& parameter)
    {
        change.fromValue = currentPlainValue (parameter);
        // The "from" text is the parameter's own current text, not textForPlainValue of the
        // snapped value, so it is not cut to 64 characters.
        change.fromText = parameter.getCurrentValueAsText();
    }

    juce::String shortName (const juce::RangedAudioParameter& parameter)
    {
        return parameter.getName (maxNameLength).substring (0, maxNameLength);
    }

    juce::StringArray choiceOptions (const juce::RangedAudioParameter* parameter)
    {
        // Only a choice parameter has options; a null pointer also gives an empty list, since
        // dynamic_cast of null yields null.
        if (auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (parameter))
            return choice->choices;

        return {};
    }

    juce::StringArray allowedValueTexts (const juce::RangedAudioParameter& parameter)
    {
        // The texts are taken at 0 and 1, off first, so readValueText can use texts[0] as off and
        // texts[1] as on.
        if (dynamic_cast<const juce::AudioParameterBool*> (&parameter) != nullptr)
            return { parameter.getText (0.0f, maxNameLength), parameter.getText (1.0f, maxNameLength) };

        return choiceOptions (&parameter);
    }

    bool takesNumberText (const juce::RangedAudioParameter& parameter)
    {
        return allowedValueTexts (parameter).isEmpty();
    }

    juce::String rangeText (const juce::RangedAudioParameter& parameter)
    {
        const auto& range = parameter.getNormalisableRange();
        // Both ends use the parameter's own display text, so their units and formatting match how
        // its values show elsewhere.
        return textForPlainValue (parameter, range.start) + text (texts::rangeTo) + textForPlainValue (parameter, range.end);
    }

    std::optional<double> readValueText (const juce::RangedAudioParameter& parameter, const juce::var& text)
    {
        const auto given = valueText (text).trim();

        if (dynamic_cast<const juce::AudioParameterChoice*> (&parameter) != nullptr)
        {
            // Case is ignored, and the option's index is the plain value, so the second option
            // gives 1.
            const auto index = choiceOptions (&parameter).indexOf (given, true);
            return index >= 0 ? std::optional<double> (index) : std::nullopt;
        }

        if (dynamic_cast<const juce::AudioParameterBool*> (&parameter) != nullptr)
        {
            // The switch's own texts and the words its conversion knows; any other text would
            // silently read as off.
            static const juce::StringArray offWords { "off", "no", "false", "0" };
            static const juce::StringArray onWords { "on", "yes", "true", "1" };
            const auto texts = allowedValueTexts (parameter);

            if (offWords.contains (given, true) || given.equalsIgnoreCase (texts[0]))
                return 0.0;

            if (onWords.contains (given, true) || given.equalsIgnoreCase (texts[1]))
                return 1.0;

            return std::nullopt;
        }

        // A client writes phrases like "3 dB lauter": only a text that is the number as a whole,
        // at most with the parameter's own unit, is taken. The value is returned as written, not
        // held in the range, so that the change rules can tell a clamped value ("begrenzt").
        auto unit = ValueText::unitOf (textForPlainValue (parameter, parameter.getNormalisableRange().start));

        // A frequency shows "kHz" from a thousand on; its unit is Hz either way, and "k" means thousands.
        if (unit.equalsIgnoreCase ("kHz"))
            unit = "Hz";

        // The unit comes from how the range start is displayed. The third argument is true only
        // for a frequency, the one case where "k" counts as thousands.
        const auto value = ValueText::parseWholeValue (given, unit, unit == "Hz");
        return value ? std::optional<double> (*value) : std::nullopt;
    }

    juce::Array<juce::var> textArray (const juce::StringArray& texts)
    {
        juce::Array<juce::var> array;

        for (const auto& t : texts)
            array.add (t);

        return array;
    }

    juce::String readReason (const juce::var& parameter)
    {
        // A missing "begruendung" gives an empty reason; a non-text value is echoed as JSON text
        // before the cut.
        return valueText (parameter.getProperty ("begruendung", {})).substring (0, maxReasonLength);
    }

    juce::var describeParameter (const juce::RangedAudioParameter& parameter)
    {
        auto description = makeObject();
        setObjectProperty (description, "id", parameter.getParameterID());
        setObjectProperty (description, "name", shortName (parameter));
        setObjectProperty (description, "wert", roundTo2Decimals (currentPlainValue (parameter)));
        setObjectProperty (description, "text", parameter.getCurrentValueAsText());

        // Choice is tested before switch, and every other parameter gets min and max from its
        // range, so each description carries exactly one of options, kind or range.
        if (dynamic_cast<const juce::AudioParameterChoice*> (&parameter) != nullptr)
        {
            setObjectProperty (description, "optionen_nach_index", textArray (choiceOptions (&parameter)));
        }
        else if (dynamic_cast<const juce::AudioParameterBool*> (&parameter) != nullptr)
        {
            setObjectProperty (description, "art", text (texts::switchKind));
        }
        else
        {
            const auto& range = parameter.getNormalisableRange();
            setObjectProperty (description, "min", roundTo2Decimals (range.start));
            setObjectProperty (description, "max", roundTo2Decimals (range.end));
        }

        setObjectProperty (description, "standard", roundTo2Decimals (defaultPlainValue (parameter)));
        return description;
    }

    std::optional<double> readRequestNumber (const juce::var& value)
    {
        double number;

        // A bool reads as 0 or 1, so a switch can be sent as true or false.
        if (value.isInt() || value.isInt64() || value.isDouble() || value.isBool())
        {
            number = (double) value;
        }
        else if (value.isString())
        {
            // Read without the C locale, which a host may have set to decimal commas.
            const auto trimmed = value.toString().trim();

            // A lone sign or point would read as 0.
            if (! trimmed.containsAnyOf ("0123456789"))
                return std::nullopt;

            auto cursor = trimmed.getCharPointer();
            // readDoubleValue moves the cursor past what it read. Any text left after the number,
            // as in "3 dB", rejects the whole value, and trimming keeps trailing blanks from
            // counting.
            number = juce::CharacterFunctions::readDoubleValue (cursor);

            if (! cursor.isEmpty())
                return std::nullopt;
        }
        else
        {
            // Objects, arrays, void and any other kind give nothing.
            return std::nullopt;
        }

        // A non-finite number from either path is refused here.
        if (! std::isfinite (number))
            return std::nullopt;

        return number;
    }
} // namespace bridge
