/*
 * Builds the parameter objects and ranges the layout uses. A float parameter shows its value
 * through toText and reads typed text back through ValueText::parseValue. When the text does not
 * parse, it falls back to the parameter's own current value, which it reaches through a pointer
 * cell filled after construction.
 */
#include "processor/ParameterFactory.h"

#include "processor/ValueText.h"

#include <cmath>

namespace
{
    const juce::String groupSeparator = " | ";

    // Hosts and the editor's text boxes hand back texts as shown ("1.20 kHz", "-3,5 dB"); text that
    // reads as no number keeps the parameter's current value instead of jumping to 0.
    std::function<float (const juce::String&)> textToValueFor (const ValueToText& toText,
                                                              std::shared_ptr<juce::AudioParameterFloat*> self)
    {
        // parseValue is told whether this parameter's texts use kHz, judged by formatting 1000; an
        // empty toText gives false.
        const bool thousands = toText && toText (1000.0f).endsWith ("kHz");

        return [thousands, self] (const juce::String& text) {
            if (auto value = ValueText::parseValue (text, thousands))
                return *value;

            // The cell is null until makeFloatParameter has stored the new parameter, so text
            // parsed before that falls back to 0.
            return *self != nullptr ? (*self)->get() : 0.0f;
        };
    }
} // namespace

std::unique_ptr<juce::AudioParameterFloat> makeFloatParameter (const juce::String& id, const juce::String& name,
                                                               juce::NormalisableRange<float> range, float defaultValue,
                                                               ValueToText toText, bool automatable)
{
    // The text lambda is built before the parameter exists, so it shares this cell, which is
    // filled once the parameter is made.
    auto self = std::make_shared<juce::AudioParameterFloat*> (nullptr);
    auto attributes = juce::AudioParameterFloatAttributes()
                          .withStringFromValueFunction ([toText] (float value, int) { return toText (value); })
                          .withValueFromStringFunction (textToValueFor (toText, self))
                          .withAutomatable (automatable);

    auto parameter = std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, name, range, defaultValue, attributes);
    *self = parameter.get();
    return parameter;
}

std::unique_ptr<juce::AudioParameterBool> makeBoolParameter (const juce::String& id, const juce::String& name, bool defaultValue)
{
    return std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, 1 }, name, defaultValue);
}

std::unique_ptr<juce::AudioParameterChoice> makeChoiceParameter (const juce::String& id, const juce::String& name,
                                                                 const juce::StringArray& choices, int defaultIndex,
                                                                 bool automatable)
{
    return std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, 1 }, name, choices, defaultIndex,
                                                         juce::AudioParameterChoiceAttributes().withAutomatable (automatable));
}

juce::NormalisableRange<float> makeCentredRange (float min, float max, float centre)
{
    // Solves ((centre - min) / (max - min))^skew = 0.5. Example: 20 … 20000 Hz centred at 1000
    // gives a proportion of 0.049 and a skew of about 0.23. centre must lie strictly between min
    // and max, or the skew is not finite.
    const auto skew = std::log (0.5) / std::log ((double) (centre - min) / (double) (max - min));
    return { min, max, 0.0f, (float) skew, false };
}

juce::NormalisableRange<float> makeSteppedRange (float min, float max, float step)
{
    return { min, max, step, 1.0f, false };
}

juce::StringArray makeChoiceTexts (std::initializer_list<const char*> texts)
{
    juce::StringArray result;

    // A null entry becomes an empty text, so later entries keep their indices.
    for (auto* text : texts)
        result.add (text != nullptr ? juce::String::fromUTF8 (text) : juce::String());

    return result;
}

std::unique_ptr<juce::AudioProcessorParameterGroup> makeGlobalGroup()
{
    return std::make_unique<juce::AudioProcessorParameterGroup> ("global", "Global", groupSeparator);
}

void addCrossoverParameters (juce::AudioProcessorParameterGroup& group, const char* key, const juce::String& moduleName,
                             float split1, float split2, float split3)
{
    const juce::String k (key);

    // Ids are key_bands and key_x1 … key_x3; the splits share one 20 Hz … 20 kHz range with 1 kHz
    // at mid-travel.
    group.addChild (std::make_unique<juce::AudioParameterInt> (juce::ParameterID { k + "_bands", 1 },
                                                               moduleName + juce::String::fromUTF8 (" Bänder"), 1, 4, 3));

    const float splits[] = { split1, split2, split3 };

    for (int i = 0; i < 3; ++i)
        group.addChild (makeFloatParameter (k + "_x" + juce::String (i + 1), moduleName + " Weiche " + juce::String (i + 1),
                                            makeCentredRange (20.0f, 20000.0f, 1000.0f), splits[i], ValueText::formatHertz));
}
