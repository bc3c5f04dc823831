#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ui
{
    /** True for the characters the embedded editor typeface has no glyph for and that the editor
        still shows: the arrows (U+2190 … U+21FF) of proposal rows and chain orders. Where the
        editor uses "Segoe UI" (Windows), that face has them and nothing needs a fallback. */
    bool needsSymbolFallback (juce::juce_wchar);

    /** Draws text like Graphics::drawText (maxLines 1: one line, ellipsis when too long) or
        Graphics::drawFittedText (maxLines > 1, minimum horizontal scale as given), except that
        characters for which needsSymbolFallback holds are set in a system face that has them
        ("DejaVu Sans") instead of showing as empty boxes. Such text wraps at words and is clipped
        to the area instead of being squeezed. */
    void drawTextWithSymbols (juce::Graphics&, const juce::String& text, const juce::Font&, juce::Colour, juce::Rectangle<float> area,
                              juce::Justification, int maxLines = 1, float minimumHorizontalScale = 0.0f);
} // namespace ui
