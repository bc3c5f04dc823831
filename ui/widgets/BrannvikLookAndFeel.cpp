/*
 * Free helpers for label fonts, slider layout and bipolar ranges, plus the look-and-feel that uses
 * them. The constructor writes the palette into the colour table once. The draw overrides then
 * paint combo boxes, linear sliders and rotary knobs from fixed pixel measures and that palette,
 * turning the outline blue while the pointer is over them. A label's font follows the property
 * that setOwnFont sets. Lookups of the default sans name go to the editor typeface and fall back
 * to the base class when it gives none.
 */
#include "ui/widgets/BrannvikLookAndFeel.h"

#include "ui/widgets/Fonts.h"
#include "ui/widgets/Palette.h"

namespace ui
{
void setOwnFont (juce::Label& label, const juce::Font& font)
{
    label.setFont (font);
    // Without this mark, getLabelFont would replace the font just set with the standard 12.5
    // plain.
    label.getProperties().set (ownFontProperty, true);
}

juce::Slider::SliderLayout computeSliderLayout (bool linearHorizontal, int width, int height)
{
    juce::Slider::SliderLayout layout;

    if (linearHorizontal)
    {
        // Example: width 200 gives a 64-wide box at x 136 and a 136-wide track; at width 40 the
        // box takes everything and the track is 0 wide.
        const int boxWidth = juce::jmin (width, 64);
        layout.textBoxBounds = { width - boxWidth, 0, boxWidth, height };
        layout.sliderBounds = { 0, 0, width - boxWidth, height };
    }
    else
    {
        // Example: height 100 puts an 18-high box at y 82 and leaves 82 for the slider.
        const int boxHeight = juce::jmin (height, 18);
        layout.textBoxBounds = { 0, height - boxHeight, width, boxHeight };
        layout.sliderBounds = { 0, 0, width, height - boxHeight };
    }

    return layout;
}

bool isBipolarRange (double start, double end)
{
    // Examples: −12 … 12 gives true; 0 … 1 gives false because start is not below 0; −12 … 6 gives
    // false. The tolerance absorbs floating rounding in the sum.
    return start < 0.0 && std::abs (start + end) < 1e-6;
}
} // namespace ui

using namespace ui;

BrannvikLookAndFeel::BrannvikLookAndFeel()
{
    const std::pair<int, juce::Colour> scheme[] = {
        { juce::Slider::textBoxTextColourId, colours::text },
        { juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack },
        { juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack },
        { juce::Slider::textBoxHighlightColourId, colours::withAlphaFraction (colours::blue, 0.4f) },
        { juce::Label::textColourId, colours::titleBlue },
        { juce::Label::textWhenEditingColourId, colours::white },
        { juce::TextEditor::focusedOutlineColourId, colours::blue },
        { juce::TextEditor::backgroundColourId, colours::background },
        { juce::CaretComponent::caretColourId, colours::white },
        { juce::TextButton::buttonColourId, colours::faintWhite },
        { juce::TextButton::buttonOnColourId, colours::blue },
        { juce::TextButton::textColourOffId, colours::text },
        { juce::TextButton::textColourOnId, colours::white },
        { juce::ComboBox::outlineColourId, colours::outline },
        { juce::ComboBox::textColourId, colours::white },
        { juce::ComboBox::arrowColourId, colours::titleBlue },
        { juce::PopupMenu::backgroundColourId, colours::background },
        { juce::PopupMenu::textColourId, colours::text },
        { juce::PopupMenu::highlightedBackgroundColourId, colours::blue },
        { juce::PopupMenu::highlightedTextColourId, colours::white },
        { juce::PopupMenu::headerTextColourId, colours::titleBlue },
        { juce::TooltipWindow::backgroundColourId, colours::background },
        { juce::TooltipWindow::textColourId, colours::text },
        { juce::TooltipWindow::outlineColourId, colours::outline },
    };

    // Each pair of the table is written once into this look-and-feel's colour table.
    for (const auto& [id, colour] : scheme)
        setColour (id, colour);
}

void BrannvikLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    const auto w = (float) width, h = (float) height;
    // The half-pixel inset centres the 1 px outline on pixel rows; jmax keeps a box under 1 px
    // from getting a negative size.
    const juce::Rectangle<float> body (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f));

    g.setGradientFill (juce::ColourGradient (colours::header, 0.0f, 0.0f, colours::darkGradientEnd, 0.0f, h, false));
    g.fillRoundedRectangle (body, 6.0f);

    // Highlighted only while the pointer is over the box or its children and both the box and its
    // parent are enabled.
    const bool hot = box.isMouseOver (true) && box.isEnabled() && (box.getParentComponent() == nullptr || box.getParentComponent()->isEnabled());
    g.setColour (hot ? colours::blue : colours::outline);
    g.drawRoundedRectangle (body, 6.0f, 1.0f);

    const float ax = w - 14.0f;
    juce::Path arrow;
    // The arrow is 9 px wide and 5 px tall, centred 14 px from the right edge and on the vertical
    // middle.
    arrow.addTriangle (ax - 4.5f, h / 2.0f - 2.0f, ax + 4.5f, h / 2.0f - 2.0f, ax, h / 2.0f + 3.0f);
    g.setColour (colours::titleBlue);
    g.fillPath (arrow);
}

juce::Font BrannvikLookAndFeel::getComboBoxFont (juce::ComboBox&) { return makeFont (13.0f, bold); }

void BrannvikLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float, float,
                                            juce::Slider::SliderStyle, juce::Slider& slider)
{
    // fy centres a 6 px track vertically within the given height.
    const auto fx = (float) x, fy = (float) y + ((float) height - 6.0f) / 2.0f;

    g.setColour (colours::border);
    g.fillRoundedRectangle (fx, fy, (float) width, 6.0f, 3.0f);

    g.setGradientFill (juce::ColourGradient (colours::accent, fx, 0.0f, colours::warning, fx + (float) width, 0.0f, false));
    // The filled part runs from the left edge to the thumb; jmin/jmax keep its width non-negative
    // when sliderPos lies left of x.
    g.fillRoundedRectangle (juce::jmin (sliderPos, fx), fy, juce::jmax (sliderPos - fx, 0.0f), 6.0f, 3.0f);

    const bool hot = slider.isMouseOverOrDragging();
    g.setColour (hot ? colours::blue : colours::white);
    g.fillEllipse (sliderPos - 8.0f, (float) y + (float) height / 2.0f - 8.0f, 16.0f, 16.0f);
}

void BrannvikLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float p, float a0, float a1,
                                            juce::Slider& slider)
{
    // A 3 px margin is left on every side and the radius comes from the shorter side. Example:
    // 80×80 gives bw 74, r 37, a 5 px stroke and ra 34.5.
    const float bw = (float) juce::jmax (width - 6, 0), bh = (float) juce::jmax (height - 6, 0);
    const float r = juce::jmin (bw, bh) / 2.0f;
    const float t = r > 30.0f ? 5.0f : 4.0f;
    const float cx = (float) x + 3.0f + bw / 2.0f, cy = (float) y + 3.0f + bh / 2.0f;
    const float ra = r - t / 2.0f;
    // av is the value's angle, interpolated between the start and end angles.
    const float av = a0 + p * (a1 - a0);
    const juce::PathStrokeType stroke (t, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    juce::Path track;
    track.addCentredArc (cx, cy, ra, ra, 0.0f, a0, a1, true);
    g.setColour (colours::border);
    g.strokePath (track, stroke);

    const bool enabled = slider.isEnabled() && (slider.getParentComponent() == nullptr || slider.getParentComponent()->isEnabled());
    // For a bipolar range the value arc grows from the middle of the sweep; otherwise it grows
    // from the start.
    const float ao = isBipolarRange (slider.getMinimum(), slider.getMaximum()) ? (a0 + a1) / 2.0f : a0;

    // The arc is drawn between the origin and the value in either direction, and skipped when
    // disabled or within 0.01 rad of the origin.
    if (enabled && std::abs (av - ao) > 0.01f)
    {
        juce::Path value;
        value.addCentredArc (cx, cy, ra, ra, 0.0f, juce::jmin (av, ao), juce::jmax (av, ao), true);
        g.setGradientFill (juce::ColourGradient (colours::accent, cx - r, cy + r, colours::warning, cx + r, cy - r, false));
        g.strokePath (value, stroke);
    }

    // The cap leaves 3.5 px inside the stroke (37 − 5 − 3.5 = 28.5 in the 80 px example); knobs
    // too small for a cap show only their arcs.
    const float ri = r - t - 3.5f;

    if (ri <= 0.0f)
        return;

    g.setGradientFill (juce::ColourGradient (colours::header.brighter (0.25f), cx, cy - ri, colours::background, cx, cy + ri, false));
    g.fillEllipse (cx - ri, cy - ri, 2.0f * ri, 2.0f * ri);

    g.setColour (slider.isMouseOverOrDragging() ? colours::blue : colours::outline);
    g.drawEllipse (cx - ri, cy - ri, 2.0f * ri, 2.0f * ri, 1.0f);

    juce::Path pointer;
    // The pointer is built upright above the origin, from 3 px inside the cap's rim over 55 % of
    // its radius, then rotated by av and moved to the centre.
    pointer.addRoundedRectangle (-1.5f, 3.0f - ri, 3.0f, 0.55f * ri, 1.5f);
    pointer.applyTransform (juce::AffineTransform::rotation (av).translated (cx, cy));
    g.setColour (enabled ? colours::white : colours::muted);
    g.fillPath (pointer);
}

juce::Slider::SliderLayout BrannvikLookAndFeel::getSliderLayout (juce::Slider& slider)
{
    return computeSliderLayout (slider.getSliderStyle() == juce::Slider::LinearHorizontal, slider.getWidth(), slider.getHeight());
}

juce::Font BrannvikLookAndFeel::getLabelFont (juce::Label& label)
{
    // The property is read as a var; a label without it gets the standard font.
    return label.getProperties()[ui::ownFontProperty] ? label.getFont() : makeFont (12.5f, plain);
}
juce::Font BrannvikLookAndFeel::getTextButtonFont (juce::TextButton&, int) { return makeFont (13.0f, bold); }
juce::Font BrannvikLookAndFeel::getPopupMenuFont() { return makeFont (14.0f, plain); }

juce::Typeface::Ptr BrannvikLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    // Only the default sans name is redirected; when getEditorTypeface gives nothing for these
    // style flags, the base class resolves the font.
    if (font.getTypefaceName() == juce::Font::getDefaultSansSerifFontName())
        if (auto face = getEditorTypeface (font.getStyleFlags()))
            return face;

    return juce::LookAndFeel_V4::getTypefaceForFont (font);
}
