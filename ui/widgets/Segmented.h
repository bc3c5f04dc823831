#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

namespace ui
{
    /** x and width of button i of n in a row W wide: the buttons fill the width without gaps
        (232 → 58 × 4; 233 → 58, 58, 58, 59). */
    juce::Range<int> segmentSpan (int index, int count, int width);

    /** A row of connected buttons, one per choice of a parameter, bound for its whole life.
        The buttons never toggle themselves: their states follow the parameter only. */
    class Segmented : public juce::Component
    {
    public:
        /** An empty item list means the parameter's own value texts. */
        Segmented (juce::RangedAudioParameter& parameter, const juce::StringArray& items);
        ~Segmented() override;

        void resized() override;

        std::vector<std::unique_ptr<juce::TextButton>> buttons;
        std::unique_ptr<juce::ParameterAttachment> attachment;

    private:
        int offset = 0; // parameter value of button 0 (the start of an integer parameter's range)
    };
} // namespace ui
