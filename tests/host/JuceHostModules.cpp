// The test host's JUCE modules compile into this library (with VST3 hosting switched on).
#include <juce_audio_processors/juce_audio_processors.h>
