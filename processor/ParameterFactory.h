#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

// Builders of the parameter kinds the layout uses; every id carries version hint 1.
using ValueToText = std::function<juce::String (float)>;

std::unique_ptr<juce::AudioParameterFloat> makeFloatParameter (const juce::String& id, const juce::String& name,
                                                               juce::NormalisableRange<float> range, float defaultValue,
                                                               ValueToText toText, bool automatable = true);

std::unique_ptr<juce::AudioParameterBool> makeBoolParameter (const juce::String& id, const juce::String& name, bool defaultValue);

std::unique_ptr<juce::AudioParameterChoice> makeChoiceParameter (const juce::String& id, const juce::String& name,
                                                                 const juce::StringArray& choices, int defaultIndex,
                                                                 bool automatable);

/** A continuous range skewed so that centre maps to the middle of the normalised range. */
juce::NormalisableRange<float> makeCentredRange (float min, float max, float centre);

/** A linear range with the given step. */
juce::NormalisableRange<float> makeSteppedRange (float min, float max, float step);

/** Choice texts from a table of UTF-8 C strings. */
juce::StringArray makeChoiceTexts (std::initializer_list<const char*> texts);

/** The empty group "global" / "Global". */
std::unique_ptr<juce::AudioProcessorParameterGroup> makeGlobalGroup();

/** The band count (1 … 4, default 3) and the three split points of a multiband module. */
void addCrossoverParameters (juce::AudioProcessorParameterGroup& group, const char* key, const juce::String& moduleName,
                             float split1, float split2, float split3);
