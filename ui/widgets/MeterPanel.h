#pragma once

#include "ui/widgets/Knob.h"
#include "ui/widgets/MeterBallistics.h"

#include <juce_gui_basics/juce_gui_basics.h>

class GlanzwerkProcessor;

namespace ui
{
    /** The right-hand column: input and output gain, peak bars with hold, the output loudness
        readings, their reset and the correlation bar. */
    class MeterPanel : public juce::Component
    {
    public:
        explicit MeterPanel (GlanzwerkProcessor&);

        /** Takes the new peaks, advances the ballistics and repaints; once per editor tick. */
        void tick();

        void paint (juce::Graphics&) override;
        void resized() override;

        GlanzwerkProcessor& processor;
        Knob inputKnob, outputKnob;
        juce::TextButton resetButton;
        meter::PeakBallistics bars[4]; // input left, input right, output left, output right
        float shownCorrelation = 1.0f;
        juce::Rectangle<float> barsArea, loudnessArea, correlationArea;

    private:
        void paintBars (juce::Graphics&);
        void paintLoudness (juce::Graphics&);
        void paintCorrelation (juce::Graphics&);
        static void drawReadingRow (juce::Graphics&, juce::Rectangle<float>& rows, const juce::String& label,
                                    const juce::String& value, juce::Colour valueColour);
    };
} // namespace ui
