#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace ui
{
    /** A labelled rotary control bound to one parameter; a drag, a double-click reset or a typed
        value each reach the host as one complete gesture. */
    class Knob : public juce::Component
    {
    public:
        Knob (const juce::String& labelText, const juce::String& tooltip);
        ~Knob() override;

        /** Binds to another parameter at any time; an id without a parameter leaves the knob unbound. */
        void attach (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId);

        void resized() override;

        juce::Slider slider;
        juce::Label label;
        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
    };
} // namespace ui
