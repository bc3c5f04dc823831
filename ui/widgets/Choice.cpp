/*
 * Lays out a label beside a combo box and binds the box to a parameter through a
 * ComboBoxAttachment; attach can be called again at any time, and each call drops the earlier
 * binding first.
 */
#include "ui/widgets/Choice.h"

namespace ui
{
Choice::Choice (const juce::String& labelText, const juce::String& tooltip)
{
    label.setText (labelText, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (label);

    comboBox.setTooltip (tooltip);
    addAndMakeVisible (comboBox);
}

Choice::~Choice()
{
    attachment.reset(); // before the list it watches
}

void Choice::attach (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId)
{
    // Dropped before the lookup, so an unknown id leaves the box unbound rather than still tied to
    // the previous parameter.
    attachment.reset();

    auto* parameter = tree.getParameter (parameterId);

    if (parameter == nullptr)
        return;

    // Item ids start at 1 because a combo box keeps 0 for no selection.
    if (comboBox.getNumItems() == 0)
        comboBox.addItemList (parameter->getAllValueStrings(), 1);

    attachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (tree, parameterId, comboBox);
}

void Choice::resized()
{
    if (labelWidth > 0)
    {
        // Clamped so a component narrower than labelWidth gives the label all of it and the list
        // none.
        const int d = juce::jmin (getWidth(), labelWidth);
        label.setBounds (0, 0, d, getHeight());
        comboBox.setBounds (d, 0, getWidth() - d, getHeight());
    }
    else
    {
        comboBox.setBounds (getLocalBounds());
    }
}
} // namespace ui
