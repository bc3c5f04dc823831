#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Records what a host sees of parameter changes, in order: "begin i", "set i" and "end i" for
// parameter index i.
struct GestureRecorder : juce::AudioProcessorListener
{
    juce::StringArray events;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { events.add ("set " + juce::String (index)); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { events.add ("begin " + juce::String (index)); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { events.add ("end " + juce::String (index)); }

    /** Number of value changes seen. */
    int writes() const
    {
        int count = 0;

        for (const auto& event : events)
            count += event.startsWith ("set ") ? 1 : 0;

        return count;
    }

    /** Empty when the events are whole gestures of one write each (begin, set, end of one parameter);
        otherwise the position and text of the first event that breaks the pattern. */
    juce::String firstEventOutsideAOneWriteGesture() const
    {
        for (int i = 0; i < events.size(); i += 3)
        {
            const auto index = events[i].fromFirstOccurrenceOf (" ", false, false);
            const juce::String expected[] = { "begin " + index, "set " + index, "end " + index };

            for (int k = 0; k < 3; ++k)
                if (events[i + k] != expected[k] || index.isEmpty())
                    return juce::String (i + k) + ": " + events[i + k];
        }

        return {};
    }
};
