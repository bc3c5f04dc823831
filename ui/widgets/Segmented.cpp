/*
 * Builds a row of connected buttons bound to one parameter through a ParameterAttachment. A click
 * sends that button's value as a complete gesture; the attachment's callback then sets every
 * button's toggle state, so the lit button follows the parameter rather than the click.
 * segmentSpan splits the width so the buttons tile it exactly, and resized applies it.
 */
#include "ui/widgets/Segmented.h"

namespace ui
{
juce::Range<int> segmentSpan (int index, int count, int width)
{
    if (count <= 0)
        return {};

    // Edges are computed by integer division of running totals, so each button ends where the next
    // starts and the last ends at width: width 10 in 3 gives starts 0, 3, 6 and widths 3, 3, 4.
    const int start = index * width / count;
    return { start, (index + 1) * width / count };
}

Segmented::Segmented (juce::RangedAudioParameter& parameter, const juce::StringArray& items)
{
    const auto texts = items.isEmpty() ? parameter.getAllValueStrings() : items;
    const int n = texts.size();

    if (auto* integer = dynamic_cast<juce::AudioParameterInt*> (&parameter))
        offset = juce::roundToInt (integer->getNormalisableRange().start);

    attachment = std::make_unique<juce::ParameterAttachment> (parameter, [this] (float value) {
        // Rounding lets a value between choices still select the nearest button; a value matching
        // none leaves every button off.
        const int shown = juce::roundToInt (value);

        for (size_t i = 0; i < buttons.size(); ++i)
            buttons[i]->setToggleState (offset + (int) i == shown, juce::dontSendNotification);
    });

    for (int i = 0; i < n; ++i)
    {
        auto button = std::make_unique<juce::TextButton> (texts[i], juce::String()); // the name is also its text
        button->setConnectedEdges ((i < n - 1 ? juce::Button::ConnectedOnRight : 0) | (i > 0 ? juce::Button::ConnectedOnLeft : 0));
        button->onClick = [this, value = (float) (offset + i)] { attachment->setValueAsCompleteGesture (value); };
        addAndMakeVisible (*button);
        buttons.push_back (std::move (button));
    }

    // Sent only after the buttons exist, so the callback finds them and lights the current choice.
    attachment->sendInitialUpdate();
}

Segmented::~Segmented()
{
    attachment.reset(); // before the buttons it drives
}

void Segmented::resized()
{
    const int n = (int) buttons.size();

    for (int i = 0; i < n; ++i)
    {
        const auto span = segmentSpan (i, n, getWidth());
        buttons[(size_t) i]->setBounds (span.getStart(), 0, span.getLength(), getHeight());
    }
}
} // namespace ui
