#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The doors through which the editor and the AI bridge reach the processor, one for each thing
// they may read or do; each face's header says which thread may call what. The processor hands
// them out where the editor and the bridge are created; a component keeps this record and
// includes the headers of the faces it uses. Every reference lives as long as the processor.

class ParameterControl;
struct MeterReadings;
struct AnalyserFeeds;
class AssistantControl;
class MatchControl;
class BridgeSwitchControl;
class ReferencePlayer;

struct ProcessorFaces
{
    /** The parameters themselves (attachments, raw values, the state tree; juce::AudioProcessor's
        own services through apvts.processor). */
    juce::AudioProcessorValueTreeState& apvts;
    ParameterControl& parameters;
    MeterReadings& meters;
    AnalyserFeeds& feeds;
    AssistantControl& assistant;
    MatchControl& match;
    BridgeSwitchControl& bridgeSwitch;
    ReferencePlayer& referencePlayer;
};
