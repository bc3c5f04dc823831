#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace ui
{
    /** A labelled drop-down list bound to one choice parameter. */
    class Choice : public juce::Component
    {
    public:
        Choice (const juce::String& labelText, const juce::String& tooltip);
        ~Choice() override;

        /** Binds to another parameter at any time. An empty list is filled with the parameter's value
            texts; a list filled beforehand keeps its own texts (item i still stands for choice i).
            An id without a parameter leaves the list unbound. */
        void attach (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId);

        void resized() override;

        juce::Label label;
        juce::ComboBox comboBox;
        int labelWidth = 70; // ≤ 0: the list takes the whole width
        std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> attachment;
    };
} // namespace ui
