#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ui
{
    /** Label property that marks a font chosen by its owner; the look-and-feel then keeps it. */
    inline const juce::Identifier ownFontProperty { "ownFont" };

    /** Gives the label a font of its own that the look-and-feel draws instead of its standard
        12.5 plain (section labels such as "BÄNDER"). */
    void setOwnFont (juce::Label&, const juce::Font&);

    /** Where a slider's text box and its drawing area go: for a horizontal linear slider a text box
        min(W, 64) wide at the right over the full height, for every other style min(H, 18) high
        along the bottom; the slider takes the rest. */
    juce::Slider::SliderLayout computeSliderLayout (bool linearHorizontal, int width, int height);

    /** True when a rotary control's value arc should grow from the top: its range is symmetric
        around zero (start below 0 and |start + end| < 1e-6). */
    bool isBipolarRange (double start, double end);
} // namespace ui

// The editor's look-and-feel: the night palette, the editor typeface and the drawing of combo
// boxes, sliders and knobs. Holds no data of its own.
class BrannvikLookAndFeel : public juce::LookAndFeel_V4
{
public:
    BrannvikLookAndFeel();

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;

    juce::Font getLabelFont (juce::Label&) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    juce::Font getPopupMenuFont() override;

    /** Fonts asked for by name (the framework's default sans) resolve to the editor typeface. */
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;
};
