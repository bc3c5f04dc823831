/*
 * Builds the knob: a rotary slider with its value box below, a label above it that lets clicks
 * pass through, and an optional attachment tying the slider to one parameter.
 */
#include "ui/widgets/Knob.h"

namespace ui
{
Knob::Knob (const juce::String& labelText, const juce::String& tooltip)
{
    slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 88, 18);
    slider.setTooltip (tooltip);
    // The arc runs from 1.25π to 2.75π, a 270° sweep with its gap at the bottom; the true flag
    // stops a drag at either end instead of wrapping round.
    slider.setRotaryParameters (1.25f * juce::MathConstants<float>::pi, 2.75f * juce::MathConstants<float>::pi, true);
    addAndMakeVisible (slider);

    label.setText (labelText, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
    label.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (label);
}

Knob::~Knob()
{
    attachment.reset(); // before the slider it watches
}

void Knob::attach (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId)
{
    // The old binding lets go of the slider first, so an unknown id leaves the knob with no
    // binding at all.
    attachment.reset();

    // The framework asserts on an id without a parameter; such a knob simply stays unbound.
    if (tree.getParameter (parameterId) != nullptr)
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (tree, parameterId, slider);
}

void Knob::resized()
{
    // The label takes at most 16 pixels and the slider the rest: a knob 94 high gets a 16-pixel
    // label and a 78-pixel slider.
    const int labelHeight = juce::jmin (getHeight(), 16);
    label.setBounds (0, 0, getWidth(), labelHeight);
    slider.setBounds (0, labelHeight, getWidth(), getHeight() - labelHeight);
}
} // namespace ui
